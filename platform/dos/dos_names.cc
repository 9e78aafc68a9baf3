// Short names and aliases of host names.
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/ascii.h"

namespace tev::dos {
namespace {

constexpr std::size_t kBaseChars = 8;
constexpr std::size_t kExtensionChars = 3;
// Familiar aliases use the numbers 1 to this; the hashed form the rest.
constexpr std::uint32_t kFamiliarNumbers = 4;

// The parts of an alias: as much of its basis as an alias can show (six
// characters, as "~" and a digit take two of the eight) and of its
// extension.
constexpr std::size_t kAliasBasisChars = 6;
struct AliasParts {
  char basis[kAliasBasisChars] = {};
  std::uint8_t basis_length = 0;
  char extension[kExtensionChars] = {};
  std::uint8_t extension_length = 0;
};

// Appends the alias characters of `part` to `out` (of `room` characters):
// kept (upper case), dropped (blank, point) or '_'. Whether it had any
// character to give (nonzero when it had).
std::size_t AppendConverted(std::string_view part, char* out,
                            std::uint8_t& length, std::size_t room) {
  std::size_t wanted = 0;
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    ++wanted;
    if (length == room) break;  // the rest shows in no alias
    out[length++] = IsDosNameChar(byte) ? UpperAscii(c) : '_';
  }
  return wanted;
}

AliasParts SplitForAlias(std::string_view host_name) {
  const std::size_t first = host_name.find_first_not_of('.');
  std::string_view rest = first == std::string_view::npos
                              ? std::string_view{}
                              : host_name.substr(first);
  AliasParts parts;
  const std::size_t dot = rest.rfind('.');
  const std::string_view basis =
      dot == std::string_view::npos ? rest : rest.substr(0, dot);
  if (AppendConverted(basis, parts.basis, parts.basis_length,
                      kAliasBasisChars) == 0) {
    parts.basis[parts.basis_length++] = '_';
  }
  if (dot != std::string_view::npos) {
    AppendConverted(rest.substr(dot + 1), parts.extension,
                    parts.extension_length, kExtensionChars);
  }
  return parts;
}

// The highest number an alias can carry: '~' and seven digits fill the
// eight characters of the name.
constexpr int kMostAliasNumber = 9'999'999;

// Writes the alias of `parts` with `number` to `out` (twelve characters at
// most); its length.
std::size_t ComposeAlias(const AliasParts& parts, int number, char* out) {
  char digits[8];
  std::size_t digit_count = 0;
  for (int rest = number; digit_count == 0 || rest > 0; rest /= 10) {
    digits[digit_count++] = static_cast<char>('0' + rest % 10);
  }
  // The basis makes room for the number, down to nothing at seven digits,
  // so that the alias stays an 8.3 name.
  const std::size_t room =
      digit_count + 1 >= kBaseChars ? 0 : kBaseChars - 1 - digit_count;
  std::size_t length = std::min<std::size_t>(parts.basis_length, room);
  std::copy(parts.basis, parts.basis + length, out);
  out[length++] = '~';
  while (digit_count > 0) out[length++] = digits[--digit_count];
  if (parts.extension_length > 0) {
    out[length++] = '.';
    std::copy(parts.extension, parts.extension + parts.extension_length,
              out + length);
    length += parts.extension_length;
  }
  return length;
}

std::string ComposeAlias(const AliasParts& parts, int number) {
  char text[12];
  return std::string(text, ComposeAlias(parts, number, text));
}

// The hashed form's basis: two characters of the basis, then four hex
// digits of the name's hash.
AliasParts HashedParts(std::string_view host_name) {
  AliasParts parts = SplitForAlias(host_name);
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::uint32_t hash = AliasHash(host_name) >> 16;
  parts.basis_length = std::min<std::uint8_t>(parts.basis_length, 2);
  for (int shift = 12; shift >= 0; shift -= 4) {
    parts.basis[parts.basis_length++] = kHex[(hash >> shift) & 0x0F];
  }
  return parts;
}

// The symbols of packed short names: the end of the text first, then the
// characters of short names and the point, in the order of their bytes.
constexpr std::uint64_t kSymbolCount = 54;
constexpr std::uint8_t kEndSymbol = 0;
struct Symbols {
  std::uint8_t of_char[256] = {};  // 0: no character of short names
  char of_symbol[kSymbolCount] = {};
};
constexpr Symbols MakeSymbols() {
  Symbols symbols;
  std::uint8_t next = 1;
  for (int c = 0x21; c < 0x7F; ++c) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool name_char =
        (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) !=
            std::string_view::npos;
    if (lower || (!name_char && c != '.')) continue;
    symbols.of_char[c] = next;
    symbols.of_symbol[next] = static_cast<char>(c);
    ++next;
  }
  return symbols;
}
constexpr Symbols kSymbols = MakeSymbols();
static_assert(kSymbols.of_symbol[kSymbolCount - 1] == '~');
constexpr std::uint8_t kPointSymbol =
    kSymbols.of_char[static_cast<unsigned char>('.')];

// The key of a short name known to be one.
std::uint64_t KeyOf(const char* text, std::size_t length) {
  const std::string_view name(text, length);
  const std::size_t dot = std::min(name.find('.'), length);
  const std::size_t extension_length = dot < length ? length - dot - 1 : 0;
  // The rest of the name field holds the point when an extension follows:
  // "A.B" comes before "A0.B" as '.' comes before '0', and "A" before "A.B".
  const std::uint8_t pad = extension_length > 0 ? kPointSymbol : kEndSymbol;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < kBaseChars; ++i) {
    key =
        key * kSymbolCount +
        (i < dot ? kSymbols.of_char[static_cast<unsigned char>(text[i])] : pad);
  }
  for (std::size_t i = 0; i < kExtensionChars; ++i) {
    key = key * kSymbolCount +
          (i < extension_length
               ? kSymbols.of_char[static_cast<unsigned char>(text[dot + 1 + i])]
               : kEndSymbol);
  }
  return key;
}

std::uint64_t UpperKeyOf(std::string_view fitting_name) {
  char text[12];
  for (std::size_t i = 0; i < fitting_name.size(); ++i) {
    text[i] = UpperAscii(fitting_name[i]);
  }
  return KeyOf(text, fitting_name.size());
}

std::uint64_t AliasKey(const AliasParts& parts, int number) {
  char text[12];
  return KeyOf(text, ComposeAlias(parts, number, text));
}

bool HasLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c >= 'a' && c <= 'z'; });
}

bool AllNameChars(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) {
    return IsDosNameChar(static_cast<unsigned char>(c));
  });
}

}  // namespace

bool IsDosNameChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  return c != '.' && kSymbols.of_char[c] != 0;
}

bool DosRefusesName(std::string_view name) {
  const std::size_t first = name.find('.');
  if (first != std::string_view::npos &&
      name.find('.', first + 1) != std::string_view::npos) {
    return true;
  }
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || std::string_view("\"+,/:;<=>[\\]|").find(c) !=
                              std::string_view::npos;
  });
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
  // The entries come in their own order: each host name finds its short
  // name by its text.
  std::unordered_map<std::string_view, std::string> short_of;
  short_of.reserve(names.size());
  std::vector<std::string> hosts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    hosts.emplace_back(std::string_view(names.host_name(i)));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    short_of[hosts[i]] = std::string(std::string_view(names.short_name(i)));
  }
  std::vector<std::string> shorts;
  shorts.reserve(host_names.size());
  for (const std::string& host : host_names) shorts.push_back(short_of[host]);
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
    if (c != '*' && c != '?' && c != ' ' &&
        !IsDosNameChar(static_cast<unsigned char>(c))) {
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

std::optional<std::uint64_t> ShortNameKey(std::string_view short_name) {
  const std::size_t dot = short_name.find('.');
  const std::string_view base = short_name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos
                                         ? std::string_view{}
                                         : short_name.substr(dot + 1);
  const auto valid = [](std::string_view part, std::size_t most) {
    return !part.empty() && part.size() <= most &&
           std::all_of(part.begin(), part.end(), [](char c) {
             return c != '.' &&
                    kSymbols.of_char[static_cast<unsigned char>(c)] != 0;
           });
  };
  if (!valid(base, kBaseChars)) return std::nullopt;
  if (dot != std::string_view::npos && !valid(extension, kExtensionChars)) {
    return std::nullopt;
  }
  return KeyOf(short_name.data(), short_name.size());
}

ShortNameText ShortNameOfKey(std::uint64_t key) {
  std::uint8_t symbols[kBaseChars + kExtensionChars];
  for (std::size_t i = sizeof symbols; i-- > 0;) {
    symbols[i] = static_cast<std::uint8_t>(key % kSymbolCount);
    key /= kSymbolCount;
  }
  ShortNameText name;
  for (std::size_t i = 0; i < kBaseChars; ++i) {
    if (symbols[i] == kEndSymbol || symbols[i] == kPointSymbol) break;
    name.text[name.length++] = kSymbols.of_symbol[symbols[i]];
  }
  if (symbols[kBaseChars] != kEndSymbol) {
    name.text[name.length++] = '.';
    for (std::size_t i = kBaseChars; i < sizeof symbols; ++i) {
      if (symbols[i] == kEndSymbol) break;
      name.text[name.length++] = kSymbols.of_symbol[symbols[i]];
    }
  }
  return name;
}

// Hands out the short names of one directory (see AssignShortNames) with a
// table from short name to the entry that holds it, open addressing over
// entry numbers, so that a million names cost a few bytes each.
class ShortNameAssigner {
 public:
  using Entry = DirectoryNames::Entry;

  explicit ShortNameAssigner(DirectoryNames& names) : names_(names) {}

  void Run() {
    const auto count = static_cast<std::uint32_t>(names_.entries_.size());
    ranks_.assign(count, 0);
    MakeTable(count);
    KeepFittingNames(count);
    GiveFamiliarAliases(count);
    const std::uint32_t first_hashed = MoveHashedToTheEnd(count);
    MakeTable(count);
    for (std::uint32_t i = 0; i < first_hashed; ++i) ClaimFree(i);
    GiveHashedAliases(first_hashed, count);
    std::vector<std::uint32_t>().swap(slots_);
  }

 private:
  // 8.3 names first: each keeps its upper-case form unless a name before
  // it in byte order has the same (an upper-case one never meets one).
  void KeepFittingNames(std::uint32_t count) {
    std::vector<Entry>& entries = names_.entries_;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (entries[i].offset == DirectoryNames::kOwnShortName) {
        ranks_[i] = kRankFits;
      } else {
        const EntryName host = names_.host_name(i);
        if (!FitsShortName(host)) {
          ranks_[i] = kWantsFamiliar;
          continue;
        }
        entries[i].set_key(UpperKeyOf(host));
        ranks_[i] = kRankFits;
      }
      if (std::optional<std::uint32_t> lost = Claim(i)) {
        ranks_[*lost] = kWantsFamiliar;
      }
    }
  }

  // Then every other name's familiar alias, the first in byte order
  // keeping it; an 8.3 name that has it keeps it whatever its name. An
  // entry that loses one here held it from earlier in this pass.
  void GiveFamiliarAliases(std::uint32_t count) {
    std::vector<Entry>& entries = names_.entries_;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (ranks_[i] != kWantsFamiliar) continue;
      const EntryName host = names_.host_name(i);
      entries[i].set_key(
          AliasKey(SplitForAlias(host), FamiliarAliasNumber(host)));
      ranks_[i] = kRankFamiliar;
      if (std::optional<std::uint32_t> lost = Claim(i)) {
        ranks_[*lost] = kWantsHashed;
      }
    }
  }

  // The rest, each to take the first free hashed alias, in the order of
  // their hashes and then of their host names: only names with the same
  // hash ever want the same hashed aliases (but for the rare long numbers).
  // They go to the end of the entries in that order, each with its hash
  // above every key for the while; the table is to be made again for the
  // entries' new places. Gives where they begin.
  std::uint32_t MoveHashedToTheEnd(std::uint32_t count) {
    std::vector<Entry>& entries = names_.entries_;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (ranks_[i] == kWantsHashed) {
        entries[i].set_key(kHashKeys + (AliasHash(names_.host_name(i)) >> 16));
      }
    }
    std::vector<std::uint8_t>().swap(ranks_);
    std::vector<std::uint32_t>().swap(slots_);
    const auto first_hashed = static_cast<std::uint32_t>(
        std::partition(entries.begin(), entries.end(),
                       [](const Entry& e) { return e.key() < kHashKeys; }) -
        entries.begin());
    std::sort(entries.begin() + first_hashed, entries.end(),
              [&](const Entry& a, const Entry& b) {
                if (a.key() != b.key()) return a.key() < b.key();
                return std::string_view(names_.NameOf(a)) <
                       std::string_view(names_.NameOf(b));
              });
    return first_hashed;
  }

  // A hashed alias goes to the first name that asks for it: the order
  // above is the order of precedence. (From ~10 on the basis is cut, so
  // names of other hashes may ask for the same one.)
  void GiveHashedAliases(std::uint32_t first_hashed, std::uint32_t count) {
    std::vector<Entry>& entries = names_.entries_;
    for (std::uint32_t i = first_hashed; i < count; ++i) {
      const AliasParts parts = HashedParts(names_.host_name(i));
      // Only a directory of tens of millions of names with one extension
      // could use every number; the last is then shared.
      for (int number = 1; number <= kMostAliasNumber; ++number) {
        entries[i].set_key(AliasKey(parts, number));
        if (ClaimFree(i)) break;
      }
    }
  }

  static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
  static constexpr std::uint8_t kRankFits = 1;
  static constexpr std::uint8_t kRankFamiliar = 2;
  static constexpr std::uint8_t kWantsFamiliar = 3;
  static constexpr std::uint8_t kWantsHashed = 4;
  // Above the key of every short name (54 to the 11th is below 2 to the
  // 63.4th).
  static constexpr std::uint64_t kHashKeys = std::uint64_t{0xF} << 60;

  // A table a third larger than the entries: the number of slots needs no
  // power of two, as a slot comes from the hash by a multiplication.
  void MakeTable(std::uint32_t count) {
    slots_.assign(std::max<std::size_t>(16, count + count / 3 + 1), kFree);
  }

  // Whether `a` keeps a short name that `b` wants too.
  bool Keeps(std::uint32_t a, std::uint32_t b) const {
    if (ranks_[a] != ranks_[b]) return ranks_[a] < ranks_[b];
    return std::string_view(names_.host_name(a)) <
           std::string_view(names_.host_name(b));
  }

  // The table slot of entry `index`'s short name: the free one where it
  // goes, or the one of the entry that holds it.
  std::uint32_t& SlotOf(std::uint32_t index) {
    const std::vector<Entry>& entries = names_.entries_;
    const std::uint64_t wanted = entries[index].key();
    const std::uint64_t mixed = wanted * 0x9E3779B97F4A7C15u;
    const std::size_t size = slots_.size();
    std::size_t at = static_cast<std::size_t>(((mixed >> 32) * size) >> 32);
    for (;; at = at + 1 == size ? 0 : at + 1) {
      std::uint32_t& slot = slots_[at];
      if (slot == kFree || entries[slot].key() == wanted) return slot;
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
  std::vector<std::uint8_t> ranks_;
};

std::optional<DirectoryNames> DirectoryNames::FromListing(
    const HostNameLister& list) {
  DirectoryNames names;
  const bool read = list([&](std::string_view name) {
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
  if (FitsShortName(host_name) && !HasLowerCase(host_name)) {
    entry.offset = kOwnShortName;
    entry.set_key(KeyOf(host_name.data(), host_name.size()));
  } else {
    entry.offset = static_cast<std::uint32_t>(names_.size());
    names_.append(host_name);
    names_.push_back('\0');
  }
  entries_.push_back(entry);
}

EntryName DirectoryNames::host_name(std::size_t index) const {
  return NameOf(entries_[index]);
}

EntryName DirectoryNames::NameOf(const Entry& entry) const {
  if (entry.offset == kOwnShortName) {
    return EntryName(ShortNameOfKey(entry.key()));
  }
  const char* text = names_.data() + entry.offset;
  return EntryName(text, std::strlen(text));
}

ShortNameText DirectoryNames::short_name(std::size_t index) const {
  return ShortNameOfKey(entries_[index].key());
}

void DirectoryNames::AssignShortNames() { ShortNameAssigner(*this).Run(); }

void DirectoryNames::KeepSortedByShortName(
    const std::function<bool(std::string_view)>& keep) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (keep(short_name(i))) entries_[kept++] = entries_[i];
  }
  // A search that keeps few of a big directory's names gives the rest
  // back. (One that keeps all reads none of the names here: in a big
  // directory each is a miss of the cache.)
  if (kept < entries_.size()) {
    entries_.resize(kept);
    std::size_t kept_name_bytes = 0;
    for (const Entry& entry : entries_) {
      if (entry.offset != kOwnShortName) {
        kept_name_bytes += NameOf(entry).size() + 1;
      }
    }
    if (kept_name_bytes < names_.size() / 2) {
      std::string names;
      names.reserve(kept_name_bytes);
      for (Entry& entry : entries_) {
        if (entry.offset == kOwnShortName) continue;
        const char* text = names_.data() + entry.offset;
        entry.offset = static_cast<std::uint32_t>(names.size());
        names.append(text, std::strlen(text) + 1);
      }
      names_ = std::move(names);
      entries_.shrink_to_fit();
    }
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.key() < b.key(); });
}

std::optional<std::string> DirectoryNames::Match(
    std::string_view dos_name) const {
  std::optional<std::size_t> folded;
  std::string folded_host;
  for (std::size_t i = 0; i < size(); ++i) {
    const EntryName name = host_name(i);
    const std::string_view host = name;
    if (host == dos_name) return std::string(host);
    if (EqualsIgnoringCase(host, dos_name) && (!folded || host < folded_host)) {
      folded = i;
      folded_host = host;
    }
  }
  if (folded) return folded_host;
  if (!MayBeAlias(dos_name)) return std::nullopt;
  const std::string wanted = UpperAscii(dos_name);
  for (std::size_t i = 0; i < size(); ++i) {
    if (std::string_view(short_name(i)) == wanted) {
      return std::string(std::string_view(host_name(i)));
    }
  }
  return std::nullopt;
}

std::optional<std::string> DirectoryNames::ShortNameOf(
    std::string_view host_name) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if (std::string_view(this->host_name(i)) == host_name) {
      return std::string(std::string_view(short_name(i)));
    }
  }
  return std::nullopt;
}

bool MayBeAlias(std::string_view dos_name) {
  return dos_name.find('~') != std::string_view::npos;
}

}  // namespace tev::dos
