// Short names and aliases of host names.
#include "platform/linux/dos/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ascii.h"

namespace tev::dos {
namespace {

constexpr std::size_t kBaseChars = 8;
constexpr std::size_t kExtensionChars = 3;
// Familiar aliases use the numbers 1 to this; the hashed form the rest.
constexpr std::uint32_t kFamiliarNumbers = 4;

// An alias character: kept (upper case), dropped (blank, point) or '_'.
void AppendConverted(std::string_view part, std::string& out) {
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    out.push_back(IsDosNameChar(byte) ? UpperAscii(c) : '_');
  }
}

struct AliasParts {
  std::string basis;
  std::string extension;
};

AliasParts SplitForAlias(std::string_view host_name) {
  const std::size_t first = host_name.find_first_not_of('.');
  std::string_view rest = first == std::string_view::npos
                              ? std::string_view{}
                              : host_name.substr(first);
  AliasParts parts;
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    AppendConverted(rest, parts.basis);
  } else {
    AppendConverted(rest.substr(0, dot), parts.basis);
    AppendConverted(rest.substr(dot + 1), parts.extension);
  }
  if (parts.basis.empty()) parts.basis.push_back('_');
  if (parts.extension.size() > kExtensionChars) {
    parts.extension.resize(kExtensionChars);
  }
  return parts;
}

// The highest number an alias can carry: '~' and seven digits fill the
// eight characters of the name.
constexpr int kMostAliasNumber = 9'999'999;

std::string ComposeAlias(const AliasParts& parts, int number) {
  const std::string digits = std::to_string(number);
  // The basis makes room for the number, down to nothing at seven digits,
  // so that the alias stays an 8.3 name.
  const std::size_t room =
      digits.size() + 1 >= kBaseChars ? 0 : kBaseChars - 1 - digits.size();
  std::string alias = parts.basis.substr(0, room);
  alias += '~';
  alias += digits;
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
}

// The hashed form's basis: two characters of the basis, then four hex
// digits of the name's hash.
AliasParts HashedParts(std::string_view host_name) {
  AliasParts parts = SplitForAlias(host_name);
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::uint32_t hash = AliasHash(host_name) >> 16;
  parts.basis.resize(std::min<std::size_t>(parts.basis.size(), 2));
  for (int shift = 12; shift >= 0; shift -= 4) {
    parts.basis.push_back(kHex[(hash >> shift) & 0x0F]);
  }
  return parts;
}

bool AllNameChars(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) {
    return IsDosNameChar(static_cast<unsigned char>(c));
  });
}

}  // namespace

bool IsDosNameChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool FitsShortName(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  const std::string_view base = host_name.substr(0, dot);
  if (base.empty() || base.size() > kBaseChars || !AllNameChars(base)) {
    return false;
  }
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = host_name.substr(dot + 1);
  return !extension.empty() && extension.size() <= kExtensionChars &&
         AllNameChars(extension);
}

std::uint32_t AliasHash(std::string_view host_name) {
  std::uint32_t hash = 2166136261u;
  for (char c : host_name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

int FamiliarAliasNumber(std::string_view host_name) {
  return 1 + static_cast<int>(AliasHash(host_name) % kFamiliarNumbers);
}

std::string AliasWithNumber(std::string_view host_name, int number) {
  return ComposeAlias(SplitForAlias(host_name), number);
}

std::string HashedAlias(std::string_view host_name, int number) {
  return ComposeAlias(HashedParts(host_name), number);
}

std::vector<std::string> AssignShortNames(
    const std::vector<std::string>& host_names) {
  const DirectoryNames names(host_names);
  std::vector<std::string> shorts;
  shorts.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    shorts.emplace_back(names.short_name(i));
  }
  return shorts;
}

std::optional<std::string> ParseSearchName(std::string_view name) {
  std::string form(kBaseChars + kExtensionChars, ' ');
  std::size_t field_start = 0;
  std::size_t field_size = kBaseChars;
  std::size_t used = 0;
  bool starred = false;
  bool in_extension = false;
  for (char c : name) {
    if (c == '.') {
      if (in_extension) return std::nullopt;
      in_extension = true;
      field_start = kBaseChars;
      field_size = kExtensionChars;
      used = 0;
      starred = false;
      continue;
    }
    if (c != '*' && c != '?' && !IsDosNameChar(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
    if (starred || used == field_size) continue;
    if (c == '*') {
      for (; used < field_size; ++used) form[field_start + used] = '?';
      starred = true;
      continue;
    }
    form[field_start + used++] = UpperAscii(c);
  }
  return form;
}

bool MatchesSearchName(std::string_view search_name,
                       std::string_view short_name) {
  char form[kBaseChars + kExtensionChars];
  std::fill(std::begin(form), std::end(form), ' ');
  const std::size_t dot = short_name.find('.');
  const std::string_view base = short_name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos
                                         ? std::string_view{}
                                         : short_name.substr(dot + 1);
  if (base.size() > kBaseChars || extension.size() > kExtensionChars) {
    return false;
  }
  std::copy(base.begin(), base.end(), form);
  std::copy(extension.begin(), extension.end(), form + kBaseChars);
  for (std::size_t i = 0; i < search_name.size() && i < sizeof form; ++i) {
    if (search_name[i] != '?' && search_name[i] != form[i]) return false;
  }
  return search_name.size() == sizeof form;
}

// Hands out the short names of one directory (see AssignShortNames) with a
// table from short name to the entry that holds it, open addressing over
// entry numbers, so that a million names cost a few bytes each.
class ShortNameAssigner {
 public:
  using Entry = DirectoryNames::Entry;

  explicit ShortNameAssigner(DirectoryNames& names) : names_(names) {
    std::size_t capacity = 16;
    while (capacity < names.size() * 2) capacity *= 2;
    slots_.assign(capacity, kFree);
  }

  void Run() {
    std::vector<Entry>& entries = names_.entries_;
    // 8.3 names first: each keeps its upper-case form unless a name before
    // it in byte order has the same.
    std::vector<std::uint32_t> want_familiar;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const std::string_view host = names_.host_name(i);
      if (FitsShortName(host)) {
        SetShort(entries[i], UpperAscii(host), kRankFits);
        if (std::optional<std::uint32_t> lost = Claim(i)) {
          want_familiar.push_back(*lost);
        }
      } else {
        want_familiar.push_back(i);
      }
    }
    // Then every other name's familiar alias, the first in byte order
    // keeping it; an 8.3 name that has it keeps it whatever its name.
    std::vector<std::uint32_t> want_hashed;
    for (std::uint32_t i : want_familiar) {
      const std::string_view host = names_.host_name(i);
      SetShort(entries[i], AliasWithNumber(host, FamiliarAliasNumber(host)),
               kRankFamiliar);
      if (std::optional<std::uint32_t> lost = Claim(i)) {
        want_hashed.push_back(*lost);
      }
    }
    std::vector<std::uint32_t>().swap(want_familiar);
    // The rest, each the first free hashed alias, in the order of their
    // hashes and then of their host names: only names with the same hash
    // ever want the same hashed aliases (but for the rare long numbers).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_hash;
    by_hash.reserve(want_hashed.size());
    for (std::uint32_t i : want_hashed) {
      by_hash.emplace_back(AliasHash(names_.host_name(i)) >> 16, i);
    }
    std::vector<std::uint32_t>().swap(want_hashed);
    std::sort(by_hash.begin(), by_hash.end(),
              [&](const auto& a, const auto& b) {
                if (a.first != b.first) return a.first < b.first;
                return names_.host_name(a.second) < names_.host_name(b.second);
              });
    // A hashed alias goes to the first name that asks for it: the order
    // above is the order of precedence. (From ~10 on the basis is cut, so
    // names of other hashes may ask for the same one.)
    for (const auto& [hash, i] : by_hash) {
      const AliasParts parts = HashedParts(names_.host_name(i));
      // Only a directory of tens of millions of names with one extension
      // could use every number; the last is then shared.
      for (int number = 1; number <= kMostAliasNumber; ++number) {
        SetShort(entries[i], ComposeAlias(parts, number), kRankHashed);
        if (ClaimFree(i)) break;
      }
    }
    for (Entry& entry : entries) entry.rank = 0;
  }

 private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
  static constexpr std::uint8_t kRankFits = 1;
  static constexpr std::uint8_t kRankFamiliar = 2;
  static constexpr std::uint8_t kRankHashed = 3;

  static void SetShort(Entry& entry, std::string_view short_name,
                       std::uint8_t rank) {
    entry.short_length = static_cast<std::uint8_t>(short_name.size());
    std::memcpy(entry.short_name, short_name.data(), short_name.size());
    entry.rank = rank;
  }

  // Whether `a` keeps a short name that `b` wants too.
  bool Keeps(std::uint32_t a, std::uint32_t b) const {
    const Entry& ea = names_.entries_[a];
    const Entry& eb = names_.entries_[b];
    if (ea.rank != eb.rank) return ea.rank < eb.rank;
    return names_.host_name(a) < names_.host_name(b);
  }

  // The table slot of entry `index`'s short name: the free one where it
  // goes, or the one of the entry that holds it.
  std::uint32_t& SlotOf(std::uint32_t index) {
    const std::string_view wanted = names_.short_name(index);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = AliasHash(wanted) & mask;; at = (at + 1) & mask) {
      std::uint32_t& slot = slots_[at];
      if (slot == kFree || names_.short_name(slot) == wanted) return slot;
    }
  }

  // Enters entry `index` as holder of its short name: nothing when the name
  // was free or `index` takes it, else the entry left without it (`index`
  // or the one it replaced).
  std::optional<std::uint32_t> Claim(std::uint32_t index) {
    std::uint32_t& slot = SlotOf(index);
    if (slot == kFree) {
      slot = index;
      return std::nullopt;
    }
    if (Keeps(slot, index)) return index;
    const std::uint32_t lost = slot;
    slot = index;
    return lost;
  }

  // Enters entry `index` as holder of its short name when no entry holds
  // it; false when one does.
  bool ClaimFree(std::uint32_t index) {
    std::uint32_t& slot = SlotOf(index);
    if (slot != kFree) return false;
    slot = index;
    return true;
  }

  DirectoryNames& names_;
  std::vector<std::uint32_t> slots_;
};

std::optional<DirectoryNames> DirectoryNames::Read(
    const std::string& host_directory) {
  const int fd =
      open(host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<DirectoryNames> names = ReadAt(fd);
  close(fd);
  return names;
}

std::optional<DirectoryNames> DirectoryNames::ReadAt(int dir_fd) {
  DirectoryNames names;
  const bool read = ForEachHostName(dir_fd, [&](std::string_view name) {
    names.AddName(name);
    return true;
  });
  if (!read) return std::nullopt;
  names.AssignShortNames();
  return names;
}

DirectoryNames::DirectoryNames(const std::vector<std::string>& host_names) {
  entries_.reserve(host_names.size());
  for (const std::string& name : host_names) AddName(name);
  AssignShortNames();
}

void DirectoryNames::AddName(std::string_view host_name) {
  Entry entry;
  entry.offset = static_cast<std::uint32_t>(names_.size());
  entry.length = static_cast<std::uint16_t>(host_name.size());
  names_.append(host_name);
  names_.push_back('\0');
  entries_.push_back(entry);
}

void DirectoryNames::AssignShortNames() { ShortNameAssigner(*this).Run(); }

void DirectoryNames::KeepSortedByShortName(
    const std::function<bool(std::string_view)>& keep) {
  std::size_t kept = 0;
  std::size_t kept_name_bytes = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!keep(short_name(i))) continue;
    kept_name_bytes += entries_[i].length + 1;
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
  // A search that keeps few of a big directory's names gives the rest
  // back.
  if (kept_name_bytes < names_.size() / 2) {
    std::string names;
    names.reserve(kept_name_bytes);
    for (Entry& entry : entries_) {
      const std::uint32_t offset = static_cast<std::uint32_t>(names.size());
      names.append(names_, entry.offset, entry.length + 1u);
      entry.offset = offset;
    }
    names_ = std::move(names);
    entries_.shrink_to_fit();
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) {
              return std::string_view(a.short_name, a.short_length) <
                     std::string_view(b.short_name, b.short_length);
            });
}

std::optional<std::string> DirectoryNames::Match(
    std::string_view dos_name) const {
  std::optional<std::size_t> folded;
  for (std::size_t i = 0; i < size(); ++i) {
    const std::string_view host = host_name(i);
    if (host == dos_name) return std::string(host);
    if (EqualsIgnoringCase(host, dos_name) &&
        (!folded || host < host_name(*folded))) {
      folded = i;
    }
  }
  if (folded) return std::string(host_name(*folded));
  if (!MayBeAlias(dos_name)) return std::nullopt;
  const std::string wanted = UpperAscii(dos_name);
  for (std::size_t i = 0; i < size(); ++i) {
    if (short_name(i) == wanted) return std::string(host_name(i));
  }
  return std::nullopt;
}

std::optional<std::string> DirectoryNames::ShortNameOf(
    std::string_view host_name) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if (this->host_name(i) == host_name) return std::string(short_name(i));
  }
  return std::nullopt;
}

bool MayBeAlias(std::string_view dos_name) {
  return dos_name.find('~') != std::string_view::npos;
}

bool ForEachHostName(int dir_fd,
                     const std::function<bool(std::string_view)>& visit) {
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    return false;
  }
  while (dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!visit(name)) break;
  }
  return true;
}

}  // namespace tev::dos
