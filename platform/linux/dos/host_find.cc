// Functions 1Ah, 2Fh, 4Eh, 4Fh: the transfer address and file search.
//
// Find first takes a snapshot of the directory's entries whose 8.3 names
// match the search name (or of the one entry that a name without wildcards
// names as written), in the order of those names, and keeps it in a
// slot of the host's find table; the find data's reserved bytes name the
// slot and the position of the next entry, so each find next reads one
// entry (its attributes, time and size) and the listing of a directory is
// linear in its size. The last find next (12h) frees the slot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/dos/dos_date.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/find_slots.h"
#include "platform/dos/memory.h"
#include "platform/dos/transfer_area.h"
#include "platform/host.h"
#include "platform/linux/dos/dos_file_info.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/find_snapshot.h"
#include "platform/linux/dos/host_directory.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {
namespace {

// The Disk Transfer Area: DOS's one per-process setting, PSP:0080h at the
// start.
// An attribute mask lets an entry through when every one of its hidden,
// system and directory bits is asked for; read-only and archive never keep
// an entry out.
bool MaskAdmits(std::uint8_t mask, std::uint8_t attributes) {
  const std::uint8_t guarded =
      attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (guarded & ~mask) == 0;
}

// The snapshot of a search in the directory open as `directory` (which the
// snapshot takes over; it is closed when there is none).
std::optional<FindSnapshot> TakeSnapshot(UniqueFd directory, bool root,
                                         const std::string& final_name,
                                         std::uint8_t mask) {
  FindSnapshot snapshot;
  snapshot.directory = std::move(directory);
  snapshot.mask = mask;
  const bool has_own_entries = !root && (mask & kAttrDirectory) != 0;
  std::optional<DirectoryNames> names =
      ReadDirectoryNamesAt(snapshot.directory.get());
  if (!names) return std::nullopt;
  if (final_name == "." || final_name == "..") {
    if (has_own_entries) snapshot.own_entries.push_back(final_name);
    return snapshot;
  }
  // An empty name (a path that ends with a separator) names no entry.
  if (final_name.empty()) return snapshot;
  // A name without wildcards that is a host name as written (or equal but
  // for case, or an alias) finds that one entry, as every other call
  // reaches it; only a name that is no host entry is matched as DOS reads
  // it, cut to 8.3, so "reports8xyz" never finds another file REPORTS8.
  if (final_name.find_first_of("*?") == std::string::npos) {
    if (std::optional<std::string> host = names->Match(final_name)) {
      const std::optional<std::string> own = names->ShortNameOf(*host);
      names->KeepSortedByShortName(
          [&](std::string_view short_name) { return short_name == own; });
      snapshot.names = std::move(*names);
      return snapshot;
    }
  }
  std::optional<std::string> search = ParseSearchName(final_name);
  if (!search) return snapshot;
  if (has_own_entries && MatchesSearchName(*search, ".")) {
    snapshot.own_entries = {".", ".."};
  }
  names->KeepSortedByShortName([&](std::string_view short_name) {
    return MatchesSearchName(*search, short_name);
  });
  snapshot.names = std::move(*names);
  return snapshot;
}

// Fills the find data with the first entry at or after `position` that the
// mask admits; false when there is none.
bool FillNextEntry(const FindSnapshot& snapshot, FindDataView& data,
                   std::uint32_t position) {
  const std::size_t own = snapshot.own_entries.size();
  for (; position < snapshot.EntryCount(); ++position) {
    const bool own_entry = position < own;
    const EntryName host_name =
        own_entry ? EntryName(snapshot.own_entries[position].data(),
                              snapshot.own_entries[position].size())
                  : snapshot.names.host_name(position - own);
    struct stat st;
    if (fstatat(snapshot.directory.get(), host_name.data(), &st, 0) != 0) {
      continue;  // gone since the snapshot, or a dangling link
    }
    const std::uint8_t attributes =
        own_entry
            ? kAttrDirectory
            : DosAttributesAt(snapshot.directory.get(), host_name.data(), st);
    if (!MaskAdmits(snapshot.mask, attributes)) continue;
    const DosDateTime stamp = DosDateTimeOf(st.st_mtime);
    data.set_attribute(attributes);
    data.set_time(stamp.time);
    data.set_date(stamp.date);
    data.set_size(S_ISDIR(st.st_mode) ? 0 : DosSizeOf(st.st_size));
    if (own_entry) {
      data.set_name(host_name);
    } else {
      data.set_name(snapshot.names.short_name(position - own));
    }
    data.set_state_position(position + 1);
    return true;
  }
  return false;
}

}  // namespace

FindSlots& HostFindSlots() {
  static FindSlots slots;
  return slots;
}

void HandleFindFirst(RegistersLong& r) {
  DosResult<std::string> pattern = LoadDosPath({r.ds, r.dx});
  if (!pattern.ok()) {
    Fail(r, pattern.error());
    return;
  }
  const auto mask = static_cast<std::uint8_t>(r.cx & 0xFF);
  DosResult<SplitDosPath> split = ResolveDirectoryOf(*pattern);
  if (!split.ok()) {
    Fail(r, split.error());
    return;
  }
  // The layer keeps no volume labels: a search for the label alone finds
  // nothing, and the label bit adds nothing to other searches.
  if (mask == kAttrVolumeLabel) {
    Fail(r, kDosNoMoreFiles);
    return;
  }
  // Through the directory's descriptor: the search works at any depth.
  UniqueFd directory(
      openat(split->directory->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) {
    Fail(r, DosErrorOfHost(errno, kDosPathNotFound));
    return;
  }
  errno = 0;
  std::optional<FindSnapshot> snapshot =
      TakeSnapshot(std::move(directory), split->host_directory == "/",
                   split->final_name, mask);
  if (!snapshot) {
    Fail(r, DosErrorOfHost(errno, kDosPathNotFound));
    return;
  }
  FindDataView data(Memory(), TransferAddress());
  StartFind(HostFindSlots(), data, split->drive, mask, std::move(*snapshot));
  ContinueFind(r, HostFindSlots(), data, FillNextEntry);
}

void HandleFindNext(RegistersLong& r) {
  FindDataView data(Memory(), TransferAddress());
  ContinueFind(r, HostFindSlots(), data, FillNextEntry);
}

}  // namespace tev::dos
