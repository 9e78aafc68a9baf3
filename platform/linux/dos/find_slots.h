// The host side of directory searches: a bounded table of slots, each the
// snapshot of one search's matching entries, reached from the find data.
#ifndef TEV_PLATFORM_LINUX_DOS_FIND_SLOTS_H_
#define TEV_PLATFORM_LINUX_DOS_FIND_SLOTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/linux/host_layer.h"
#include "platform/linux/unique_fd.h"

namespace tev::dos {

// What a search goes on from: the directory, the attribute mask, "." and
// ".." when they are to be shown, then the matching entries in the order
// of their short names.
struct FindSnapshot {
  UniqueFd directory;  // closed when the slot goes
  std::uint8_t mask = 0;
  std::vector<std::string> own_entries;  // ".", "..", shown as directories
  DirectoryNames names;

  std::size_t EntryCount() const { return own_entries.size() + names.size(); }
  std::size_t MemoryBytes() const {
    return sizeof(FindSnapshot) + names.MemoryBytes() +
           own_entries.capacity() * sizeof(std::string);
  }
};

// Which slot a search uses; the serial tells a recycled slot from the one
// the search began in.
struct FindTicket {
  std::uint16_t slot = 0;
  std::uint32_t serial = 0;
};

// A search that DOS's caller abandons is never closed, so the table holds
// at most kSlotCount searches, and their snapshots together at most the
// memory budget: opening one more gives up the slots used least recently
// until both hold (the newest search always keeps its own), and a search
// whose slot went that way ends as a lost search does on DOS, as if it had
// no further entry.
class FindSlots {
 public:
  static constexpr std::uint16_t kSlotCount = 32;
  static constexpr std::size_t kMemoryBudgetBytes = std::size_t{64} << 20;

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
  // What the open snapshots hold together.
  std::size_t MemoryBytes() const;
  // Ends every search (a fresh table, for tests).
  void CloseAll();
  // Another budget (for tests); it applies from the next Open.
  void SetMemoryBudget(std::size_t bytes) { budget_bytes_ = bytes; }

 private:
  struct Slot {
    FindSnapshot snapshot;
    std::uint32_t serial = 0;  // 0: free
    std::uint64_t last_use = 0;
    std::size_t bytes = 0;
  };
  void Release(Slot& slot);

  std::array<Slot, kSlotCount> slots_;
  std::uint32_t next_serial_ = 1;
  std::uint64_t clock_ = 0;
  std::size_t budget_bytes_ = kMemoryBudgetBytes;
};

// The host layer's one table.
FindSlots& HostFindSlots();

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_FIND_SLOTS_H_
