// The host side of directory searches: a bounded table of slots, each the
// snapshot of one search's matching entries, reached from the find data.
#ifndef TEV_PLATFORM_DOS_FIND_SLOTS_H_
#define TEV_PLATFORM_DOS_FIND_SLOTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tev::dos {

// One entry of a snapshot: its host name and the 8.3 name DOS shows.
struct FindCandidate {
  std::string host_name;
  std::string short_name;
  bool own_entry = false;  // "." or "..", shown as plain directories
};

struct FindSnapshot {
  std::string host_directory;
  int directory_fd = -1;  // owned by the slot; closed when the slot goes
  std::uint8_t mask = 0;
  std::vector<FindCandidate> entries;
};

// Which slot a search uses; the serial tells a recycled slot from the one
// the search began in.
struct FindTicket {
  std::uint16_t slot = 0;
  std::uint32_t serial = 0;
};

// A search that DOS's caller abandons is never closed, so the table holds
// at most kSlotCount searches: opening one more recycles the slot used
// least recently, and a search whose slot went that way ends as if it had
// no further entry.
class FindSlots {
 public:
  static constexpr std::uint16_t kSlotCount = 32;

  FindSlots() = default;
  ~FindSlots();
  FindSlots(const FindSlots&) = delete;
  FindSlots& operator=(const FindSlots&) = delete;

  FindTicket Open(FindSnapshot snapshot);
  // The snapshot of a live search, marked as just used; null when the
  // search has ended or its slot was recycled.
  const FindSnapshot* Use(FindTicket ticket);
  void Close(FindTicket ticket);
  std::size_t OpenCount() const;
  // Ends every search (a fresh table, for tests).
  void CloseAll();

 private:
  struct Slot {
    FindSnapshot snapshot;
    std::uint32_t serial = 0;  // 0: free
    std::uint64_t last_use = 0;
  };
  void Release(Slot& slot);

  std::array<Slot, kSlotCount> slots_;
  std::uint32_t next_serial_ = 1;
  std::uint64_t clock_ = 0;
};

// The host layer's one table.
FindSlots& HostFindSlots();

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_FIND_SLOTS_H_
