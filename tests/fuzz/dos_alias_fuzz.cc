// Gives the short-name generator any directory of host names. Every short
// name must be a valid upper-case 8.3 name, unique in its directory, the
// same whatever order the directory lists its names in, and must lead back
// to its own host name; every alias holds '~', which is what lets a lookup
// skip the aliases for any other name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"

namespace {

bool IsValidShortName(const std::string& name) {
  if (!tev::dos::FitsShortName(name)) return false;
  if (tev::UpperAscii(name) != name) return false;
  for (char c : name) {
    if (c != '.' && !tev::dos::IsDosNameChar(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Host names hold neither '/' nor NUL; the input lists them split by '/'.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::set<std::string> unique;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('/', start);
    if (end == std::string_view::npos) end = input.size();
    std::string name(input.substr(start, end - start));
    if (!name.empty() && name != "." && name != ".." &&
        name.find('\0') == std::string::npos) {
      unique.insert(name);
    }
    start = end + 1;
  }
  if (unique.empty()) return 0;
  std::vector<std::string> names(unique.begin(), unique.end());
  std::vector<std::string> reversed(names.rbegin(), names.rend());

  const std::vector<std::string> shorts = tev::dos::AssignShortNames(names);
  const std::vector<std::string> shorts_reversed =
      tev::dos::AssignShortNames(reversed);
  if (shorts.size() != names.size() || shorts_reversed.size() != names.size()) {
    std::abort();
  }
  std::map<std::string, std::string> short_of;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!IsValidShortName(shorts[i])) std::abort();
    if (!taken.insert(shorts[i]).second) std::abort();
    if (tev::dos::FitsShortName(names[i]) &&
        tev::UpperAscii(names[i]) == names[i] && shorts[i] != names[i]) {
      std::abort();  // an upper-case 8.3 name is its own short name
    }
    if (tev::UpperAscii(names[i]) != shorts[i] &&
        shorts[i].find('~') == std::string::npos) {
      std::abort();
    }
    short_of[names[i]] = shorts[i];
  }
  for (std::size_t i = 0; i < reversed.size(); ++i) {
    if (short_of[reversed[i]] != shorts_reversed[i]) std::abort();
  }

  tev::dos::DirectoryNames directory(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::optional<std::string> back = directory.Match(shorts[i]);
    if (!back || *back != names[i]) std::abort();
  }

  // One alias alone, for every number it can take.
  for (int number : {1, 9, 10, 99, 100, 123456}) {
    for (const std::string& alias :
         {tev::dos::AliasWithNumber(names.front(), number),
          tev::dos::HashedAlias(names.front(), number)}) {
      if (!IsValidShortName(alias) ||
          alias.find('~' + std::to_string(number)) == std::string::npos) {
        std::abort();
      }
    }
  }
  return 0;
}
