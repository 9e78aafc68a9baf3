// Short names and aliases of host names.
#include "platform/dos/dos_names.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_set>

namespace tev::dos {
namespace {

constexpr std::size_t kBaseChars = 8;
constexpr std::size_t kExtensionChars = 3;

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// An alias character: kept (upper case), dropped (blank, point) or '_'.
void AppendConverted(std::string_view part, std::string& out) {
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    out.push_back(IsDosNameChar(byte) ? UpperChar(c) : '_');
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

std::string ComposeAlias(const AliasParts& parts, int number) {
  const std::string digits = std::to_string(number);
  const std::size_t room =
      digits.size() + 1 >= kBaseChars ? 1 : kBaseChars - 1 - digits.size();
  std::string alias = parts.basis.substr(0, room);
  alias += '~';
  alias += digits;
  if (!parts.extension.empty()) {
    alias += '.';
    alias += parts.extension;
  }
  return alias;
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

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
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

std::string AliasWithNumber(std::string_view host_name, int number) {
  return ComposeAlias(SplitForAlias(host_name), number);
}

std::vector<std::string> AssignShortNames(
    const std::vector<std::string>& host_names) {
  const std::size_t count = host_names.size();
  std::vector<std::string> shorts(count);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return host_names[a] < host_names[b];
  });

  std::unordered_set<std::string> taken;
  taken.reserve(count * 2);
  std::vector<std::size_t> need_alias;
  for (std::size_t index : order) {
    const std::string& name = host_names[index];
    if (FitsShortName(name)) {
      std::string upper = UpperAscii(name);
      if (taken.insert(upper).second) {
        shorts[index] = std::move(upper);
        continue;
      }
    }
    need_alias.push_back(index);
  }

  // Numbers from 10 on are handed out from a cursor per alias start (the
  // basis as far as a two-digit alias keeps it, and the extension), so that
  // a directory full of similar long names is named in linear time.
  std::unordered_map<std::string, int> next_wide;
  for (std::size_t index : need_alias) {
    const std::string& name = host_names[index];
    const AliasParts parts = SplitForAlias(name);
    const int first = 1 + static_cast<int>(AliasHash(name) % 9);
    std::string alias;
    for (int step = 0; step < 9 && alias.empty(); ++step) {
      std::string candidate = ComposeAlias(parts, 1 + (first - 1 + step) % 9);
      if (!taken.contains(candidate)) alias = std::move(candidate);
    }
    if (alias.empty()) {
      int& number = next_wide
                        .try_emplace(parts.basis.substr(0, kBaseChars - 3) +
                                         '.' + parts.extension,
                                     10)
                        .first->second;
      for (;; ++number) {
        std::string candidate = ComposeAlias(parts, number);
        if (!taken.contains(candidate)) {
          alias = std::move(candidate);
          ++number;
          break;
        }
      }
    }
    taken.insert(alias);
    shorts[index] = std::move(alias);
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
    form[field_start + used++] = UpperChar(c);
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

std::optional<DirectoryNames> DirectoryNames::Read(
    const std::string& host_directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_directory.c_str()),
                                          closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return DirectoryNames(std::move(names));
}

DirectoryNames::DirectoryNames(std::vector<std::string> host_names) {
  std::vector<std::string> shorts = AssignShortNames(host_names);
  entries_.reserve(host_names.size());
  by_short_.reserve(host_names.size() * 2);
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    by_short_.emplace(shorts[i], i);
    entries_.push_back({std::move(host_names[i]), std::move(shorts[i])});
  }
}

std::optional<std::string> DirectoryNames::Match(
    std::string_view dos_name) const {
  const Entry* folded = nullptr;
  for (const Entry& entry : entries_) {
    if (entry.host_name == dos_name) return entry.host_name;
    if (EqualsIgnoringCase(entry.host_name, dos_name) &&
        (folded == nullptr || entry.host_name < folded->host_name)) {
      folded = &entry;
    }
  }
  if (folded != nullptr) return folded->host_name;
  auto found = by_short_.find(UpperAscii(dos_name));
  if (found != by_short_.end()) return entries_[found->second].host_name;
  return std::nullopt;
}

std::optional<std::string> DirectoryNames::ShortNameOf(
    std::string_view host_name) const {
  for (const Entry& entry : entries_) {
    if (entry.host_name == host_name) return entry.short_name;
  }
  return std::nullopt;
}

}  // namespace tev::dos
