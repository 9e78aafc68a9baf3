// The bounded table of directory-search snapshots.
#include "platform/linux/dos/find_slots.h"

#include <algorithm>
#include <utility>

namespace tev::dos {

// Keeps directory searches in a fixed table and hands each out as a ticket of slot index and
// serial. Open fills a slot and evicts by last use until the memory budget holds; Use and Close
// act only while the ticket's serial still matches the slot's. A serial of 0 marks a free slot.
FindSlots::~FindSlots() { CloseAll(); }

void FindSlots::CloseAll() {
  for (Slot& slot : slots_) Release(slot);
}

void FindSlots::Release(Slot& slot) {
  // Assigning an empty snapshot closes the directory. last_use may stay stale, since serial 0
  // hides the slot from eviction.
  slot.snapshot = FindSnapshot{};
  slot.serial = 0;
  slot.bytes = 0;
}

FindTicket FindSlots::Open(FindSnapshot snapshot) {
  auto least_recent = [this](const Slot* keep) {
    Slot* oldest = nullptr;
    for (Slot& slot : slots_) {
      if (slot.serial == 0 || &slot == keep) continue;
      if (oldest == nullptr || slot.last_use < oldest->last_use) {
        oldest = &slot;
      }
    }
    return oldest;
  };
  auto chosen = std::find_if(slots_.begin(), slots_.end(),
                             [](const Slot& s) { return s.serial == 0; });
  Slot* slot = chosen != slots_.end() ? &*chosen : least_recent(nullptr);
  Release(*slot);
  slot->snapshot = std::move(snapshot);
  slot->bytes = slot->snapshot.MemoryBytes();
  slot->serial = next_serial_++;
  // Serial 0 means free, so the counter skips it on wrapping: 0xFFFFFFFF is followed by 1.
  if (next_serial_ == 0) next_serial_ = 1;
  slot->last_use = ++clock_;
  // The new slot is spared, so a snapshot larger than the whole budget stays: once the others are
  // gone, least_recent gives null and the loop ends.
  while (MemoryBytes() > budget_bytes_) {
    Slot* oldest = least_recent(slot);
    if (oldest == nullptr) break;
    Release(*oldest);
  }
  return {static_cast<std::uint16_t>(slot - slots_.data()), slot->serial};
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

std::size_t FindSlots::MemoryBytes() const {
  std::size_t bytes = 0;
  for (const Slot& slot : slots_) bytes += slot.bytes;
  return bytes;
}

FindSlots& HostFindSlots() {
  static FindSlots slots;
  return slots;
}

}  // namespace tev::dos
