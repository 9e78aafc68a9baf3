// The bounded table of directory-search snapshots.
#include "platform/dos/find_slots.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tev::dos {

// Keeps open directory searches in a fixed set of slots and hands out tickets that pair a slot's
// index with a serial number. Open fills a free slot or evicts the least recently used one, while
// Use and Close act only when the ticket's serial still matches the slot's. A ticket whose search
// was evicted therefore finds nothing and cannot close its successor.
FindSlots::~FindSlots() { CloseAll(); }

void FindSlots::CloseAll() {
  for (Slot& slot : slots_) Release(slot);
}

void FindSlots::Release(Slot& slot) {
  // The descriptor is closed before the reset below, which overwrites its number.
  if (slot.snapshot.directory_fd >= 0) close(slot.snapshot.directory_fd);
  slot.snapshot = FindSnapshot{};
  slot.serial = 0;
}

FindTicket FindSlots::Open(FindSnapshot snapshot) {
  auto chosen = std::find_if(slots_.begin(), slots_.end(),
                             [](const Slot& s) { return s.serial == 0; });
  if (chosen == slots_.end()) {
    chosen = std::min_element(
        slots_.begin(), slots_.end(),
        [](const Slot& a, const Slot& b) { return a.last_use < b.last_use; });
    Release(*chosen);
  }
  chosen->snapshot = std::move(snapshot);
  chosen->serial = next_serial_++;
  // Serial 0 marks a free slot, so the counter skips it when it wraps around.
  if (next_serial_ == 0) next_serial_ = 1;
  chosen->last_use = ++clock_;
  return {static_cast<std::uint16_t>(chosen - slots_.begin()), chosen->serial};
}

const FindSnapshot* FindSlots::Use(FindTicket ticket) {
  if (ticket.slot >= kSlotCount || ticket.serial == 0) return nullptr;
  Slot& slot = slots_[ticket.slot];
  if (slot.serial != ticket.serial) return nullptr;
  slot.last_use = ++clock_;
  return &slot.snapshot;
}

void FindSlots::Close(FindTicket ticket) {
  if (ticket.slot >= kSlotCount || ticket.serial == 0) return;
  Slot& slot = slots_[ticket.slot];
  if (slot.serial == ticket.serial) Release(slot);
}

std::size_t FindSlots::OpenCount() const {
  return static_cast<std::size_t>(std::count_if(
      slots_.begin(), slots_.end(), [](const Slot& s) { return s.serial; }));
}

FindSlots& HostFindSlots() {
  static FindSlots slots;
  return slots;
}

}  // namespace tev::dos
