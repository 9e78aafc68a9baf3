// What a Linux directory search keeps between find first and find next,
// and the host's one table of such searches.
#ifndef TEV_PLATFORM_LINUX_DOS_FIND_SNAPSHOT_H_
#define TEV_PLATFORM_LINUX_DOS_FIND_SNAPSHOT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/find_slots.h"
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

using FindSlots = FindSlotTable<FindSnapshot>;

// The host layer's one table.
FindSlots& HostFindSlots();

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_FIND_SNAPSHOT_H_
