// Directory searches as DOS keeps them between find first and find next: a
// bounded table of slots, each holding the snapshot of one search's
// entries, reached from the state bytes of the caller's find data. The
// host supplies only the snapshot (what it took from its directory) and
// the step that fills the find data from it; the table is a template over
// that snapshot, so each find next is a direct call with no copy.
#ifndef TEV_PLATFORM_DOS_FIND_SLOTS_H_
#define TEV_PLATFORM_DOS_FIND_SLOTS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/registers.h"

namespace tev::dos {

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
// no further entry. `Snapshot` is default-constructible and movable, and
// tells its size by `std::size_t MemoryBytes() const`.
template <typename Snapshot>
class FindSlotTable {
 public:
  static constexpr std::uint16_t kSlotCount = 32;
  static constexpr std::size_t kMemoryBudgetBytes = std::size_t{64} << 20;

  FindSlotTable() = default;
  ~FindSlotTable() { CloseAll(); }
  FindSlotTable(const FindSlotTable&) = delete;
  FindSlotTable& operator=(const FindSlotTable&) = delete;

  FindTicket Open(Snapshot snapshot);
  // The snapshot of a live search, marked as just used; null when the
  // search has ended or its slot was recycled.
  const Snapshot* Use(FindTicket ticket);
  void Close(FindTicket ticket);
  std::size_t OpenCount() const {
    return static_cast<std::size_t>(std::count_if(
        slots_.begin(), slots_.end(), [](const Slot& s) { return s.serial; }));
  }
  // What the open snapshots hold together.
  std::size_t MemoryBytes() const {
    std::size_t bytes = 0;
    for (const Slot& slot : slots_) bytes += slot.bytes;
    return bytes;
  }
  // Ends every search (a fresh table, for tests).
  void CloseAll() {
    for (Slot& slot : slots_) Release(slot);
  }
  // Another budget (for tests); it applies from the next Open.
  void SetMemoryBudget(std::size_t bytes) { budget_bytes_ = bytes; }

 private:
  struct Slot {
    Snapshot snapshot;
    std::uint32_t serial = 0;  // 0: free
    std::uint64_t last_use = 0;
    std::size_t bytes = 0;
  };
  static void Release(Slot& slot) {
    slot.snapshot = Snapshot{};
    slot.serial = 0;
    slot.bytes = 0;
  }
  // The live slot used longest ago, other than `keep`; null when none.
  Slot* LeastRecent(const Slot* keep);

  std::array<Slot, kSlotCount> slots_;
  std::uint32_t next_serial_ = 1;
  std::uint64_t clock_ = 0;
  std::size_t budget_bytes_ = kMemoryBudgetBytes;
};

template <typename Snapshot>
typename FindSlotTable<Snapshot>::Slot* FindSlotTable<Snapshot>::LeastRecent(
    const Slot* keep) {
  Slot* oldest = nullptr;
  for (Slot& slot : slots_) {
    if (slot.serial == 0 || &slot == keep) continue;
    if (oldest == nullptr || slot.last_use < oldest->last_use) oldest = &slot;
  }
  return oldest;
}

template <typename Snapshot>
FindTicket FindSlotTable<Snapshot>::Open(Snapshot snapshot) {
  auto chosen = std::find_if(slots_.begin(), slots_.end(),
                             [](const Slot& s) { return s.serial == 0; });
  Slot* slot = chosen != slots_.end() ? &*chosen : LeastRecent(nullptr);
  Release(*slot);
  slot->snapshot = std::move(snapshot);
  slot->bytes = slot->snapshot.MemoryBytes();
  slot->serial = next_serial_++;
  if (next_serial_ == 0) next_serial_ = 1;
  slot->last_use = ++clock_;
  while (MemoryBytes() > budget_bytes_) {
    Slot* oldest = LeastRecent(slot);
    if (oldest == nullptr) break;
    Release(*oldest);
  }
  return {static_cast<std::uint16_t>(slot - slots_.data()), slot->serial};
}

template <typename Snapshot>
const Snapshot* FindSlotTable<Snapshot>::Use(FindTicket ticket) {
  if (ticket.slot >= kSlotCount || ticket.serial == 0) return nullptr;
  Slot& slot = slots_[ticket.slot];
  if (slot.serial != ticket.serial) return nullptr;
  slot.last_use = ++clock_;
  return &slot.snapshot;
}

template <typename Snapshot>
void FindSlotTable<Snapshot>::Close(FindTicket ticket) {
  if (ticket.slot >= kSlotCount || ticket.serial == 0) return;
  Slot& slot = slots_[ticket.slot];
  if (slot.serial == ticket.serial) Release(slot);
}

// Find first's bookkeeping once the host has its snapshot: the search takes
// a slot and the find data's state bytes name it (drive, 1 for A:, the
// mask, the slot, its serial, position 0).
template <typename Snapshot>
void StartFind(FindSlotTable<Snapshot>& table, FindDataView& data, int drive,
               std::uint8_t mask, Snapshot snapshot) {
  const FindTicket ticket = table.Open(std::move(snapshot));
  data.set_state(static_cast<std::uint8_t>(drive + 1), mask, ticket.slot,
                 ticket.serial, 0);
}

// Find next from the state bytes: `fill(snapshot, data, position)` puts the
// entry at or after `position` into the find data and sets the next
// position, or answers false when there is none. A search with no further
// entry, ended or recycled, gives its slot back and answers 12h.
template <typename Snapshot, typename Fill>
void ContinueFind(RegistersLong& r, FindSlotTable<Snapshot>& table,
                  FindDataView& data, Fill&& fill) {
  const FindTicket ticket{data.state_slot(), data.state_serial()};
  const Snapshot* snapshot = table.Use(ticket);
  if (snapshot != nullptr && fill(*snapshot, data, data.state_position())) {
    Succeed(r);
    return;
  }
  table.Close(ticket);
  Fail(r, kDosNoMoreFiles);
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_FIND_SLOTS_H_
