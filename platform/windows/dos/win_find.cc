// Find first and next over FindFirstFileExW: a directory's entries taken
// once at the first call, matched by their 8.3 names (the volume's own
// short names) against the pattern as DOS matches, and handed out one a
// call from the shared table of search slots, which the find data's
// reserved bytes name.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/dos/dos_structures.h"
#include "platform/dos/find_slots.h"
#include "platform/dos/transfer_area.h"
#include "platform/windows/dos/win_dos.h"
#include "platform/windows/win_text.h"

namespace tev::dos {
namespace {

constexpr std::uint8_t kGuarded = kAttrHidden | kAttrSystem | kAttrDirectory;

struct Entry {
  std::string name;  // 8.3, upper case
  std::uint8_t attributes;
  WORD date;
  WORD time;
  std::uint32_t size;
};

// The entries a search hands out, taken whole at find first.
struct Search {
  std::vector<Entry> entries;

  std::size_t MemoryBytes() const {
    return sizeof(Search) + entries.capacity() * sizeof(Entry);
  }
};

FindSlotTable<Search>& Slots() {
  static FindSlotTable<Search> slots;
  return slots;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The 11 characters of a name's 8 and 3 fields, blank-filled; in a pattern
// a '*' fills the rest of its field with '?'.
std::array<char, 11> Fields(std::string_view name) {
  std::array<char, 11> fields;
  fields.fill(' ');
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == name.npos ? std::string_view{} : name.substr(dot + 1);
  auto fill = [&fields](std::string_view part, std::size_t start,
                        std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::fill(fields.begin() + static_cast<long>(start + i),
                  fields.begin() + static_cast<long>(start + width), '?');
        return;
      }
      fields[start + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(extension, 8, 3);
  return fields;
}

bool Matches(const std::array<char, 11>& pattern, std::string_view name) {
  const std::array<char, 11> fields = Fields(name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != fields[i]) return false;
  }
  return true;
}

bool IsShortName(std::wstring_view name) {
  if (name == L"." || name == L"..") return true;
  const std::size_t dot = name.find(L'.');
  const std::size_t base = std::min(dot, name.size());
  if (base == 0 || base > 8) return false;
  if (dot != name.npos &&
      (name.size() - dot - 1 > 3 || name.find(L'.', dot + 1) != name.npos)) {
    return false;
  }
  return name.find_first_of(L" +,;=[]\"*?<>|") == name.npos;
}

// The name DOS shows for an entry: the volume's short name, else the name
// itself where it is already 8.3; nothing for a long name without one.
std::optional<std::string> DosNameOf(const WIN32_FIND_DATAW& found) {
  const std::wstring_view alternate = found.cAlternateFileName;
  if (!alternate.empty()) return Upper(win::DosName(alternate));
  if (!IsShortName(found.cFileName)) return std::nullopt;
  bool lossless = true;
  std::string name = Upper(win::DosName(found.cFileName, &lossless));
  if (!lossless) return std::nullopt;
  return name;
}

Entry EntryOf(const WIN32_FIND_DATAW& found, std::string name) {
  Entry entry{
      std::move(name),
      static_cast<std::uint8_t>(found.dwFileAttributes &
                                (kAttrReadOnly | kGuarded | kAttrArchive)),
      0, 0, 0};
  FILETIME local;
  FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &entry.date, &entry.time);
  const ULONGLONG size =
      (ULONGLONG{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
  entry.size =
      (entry.attributes & kAttrDirectory) != 0
          ? 0
          : static_cast<std::uint32_t>(std::min<ULONGLONG>(size, 0xFFFFFFFF));
  return entry;
}

// The entries of the directory of `pattern_path` whose 8.3 names match its
// last part and whose hidden, system and directory bits the mask admits.
std::optional<std::vector<Entry>> ReadEntries(const std::wstring& directory,
                                              std::string_view pattern,
                                              std::uint8_t mask,
                                              std::uint16_t& error) {
  std::wstring all = directory;
  if (!all.empty() && all.back() != L'\\') all += L'\\';
  all += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(all.c_str(), FindExInfoStandard, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return std::vector<Entry>{};
    error = DosErrorOfWin32(e, kDosPathNotFound);
    if (error == kDosFileNotFound) error = kDosPathNotFound;
    return std::nullopt;
  }
  const std::array<char, 11> wanted = Fields(Upper(std::string(pattern)));
  std::vector<Entry> entries;
  do {
    const std::optional<std::string> name = DosNameOf(found);
    if (!name || !Matches(wanted, *name)) continue;
    const auto guarded =
        static_cast<std::uint8_t>(found.dwFileAttributes & kGuarded);
    if ((guarded & ~mask) != 0) continue;
    entries.push_back(EntryOf(found, *name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

// Puts the entry at `position` into the find data; false past the last.
bool FillEntry(const Search& search, FindDataView& data,
               std::uint32_t position) {
  if (position >= search.entries.size()) return false;
  const Entry& entry = search.entries[position];
  data.set_attribute(entry.attributes);
  data.set_time(entry.time);
  data.set_date(entry.date);
  data.set_size(entry.size);
  data.set_name(entry.name);
  data.set_state_position(position + 1);
  return true;
}

}  // namespace

void HandleFindFirst(RegistersLong& r) {
  const std::optional<std::string> text = LoadDosText({r.ds, r.dx});
  if (!text) {
    Fail(r, kDosPathNotFound);
    return;
  }
  const auto mask = static_cast<std::uint8_t>(r.cx & 0xFF);
  const std::size_t cut = text->find_last_of("\\/:");
  const std::string pattern =
      cut == std::string::npos ? *text : text->substr(cut + 1);
  std::string folder =
      cut == std::string::npos ? "." : text->substr(0, cut + 1);
  if (folder.size() == 2 && folder[1] == ':') folder += '.';
  const std::optional<std::wstring> directory = FullPath(folder);
  if (!directory) {
    Fail(r, kDosPathNotFound);
    return;
  }
  // No volume labels are kept: a search for the label alone finds nothing.
  if (mask == kAttrVolumeLabel) {
    Fail(r, kDosNoMoreFiles);
    return;
  }
  std::uint16_t error = 0;
  std::optional<std::vector<Entry>> entries =
      ReadEntries(*directory, pattern, mask, error);
  if (!entries) {
    Fail(r, error);
    return;
  }
  FindDataView data(Memory(), TransferAddress());
  StartFind(Slots(), data, DriveOfFullPath(*directory), mask,
            Search{std::move(*entries)});
  ContinueFind(r, Slots(), data, FillEntry);
}

void HandleFindNext(RegistersLong& r) {
  FindDataView data(Memory(), TransferAddress());
  ContinueFind(r, Slots(), data, FillEntry);
}

}  // namespace tev::dos
