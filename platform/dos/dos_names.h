// DOS 8.3 names for host names: which host names fit 8.3 as they stand, the
// short aliases of those that do not, and the short names of one directory.
#ifndef TEV_PLATFORM_DOS_DOS_NAMES_H_
#define TEV_PLATFORM_DOS_DOS_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tev::dos {

// A character DOS allows in a file name: letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~. Host bytes from 80h up are refused, since
// host names are UTF-8 and would show as other characters of the PC code
// page.
bool IsDosNameChar(unsigned char c);

// The text with a to z upper-cased and nothing else changed.
std::string UpperAscii(std::string_view text);

// True when the two texts are equal with a to z folded to upper case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True when the host name is an 8.3 name once upper-cased: one to eight name
// characters, then optionally one point and one to three more. "." and ".."
// do not count (they are the directory's own entries).
bool FitsShortName(std::string_view host_name);

// The stable hash behind an alias's number (32-bit FNV-1a of the bytes).
std::uint32_t AliasHash(std::string_view host_name);

// The alias of `host_name` with the given number (1 and up): the basis name
// (the host name without leading points, cut at its last point; blanks and
// points dropped, other characters DOS refuses made '_', upper case) cut so
// that basis, '~' and the number fit eight characters, then a point and the
// first three characters of the extension (what follows the last point,
// converted the same way) when there is one. A basis left empty is "_".
std::string AliasWithNumber(std::string_view host_name, int number);

// The short names of a directory's entries, in the order given. A host name
// that fits 8.3 shows as its upper-case form; when several host names have
// the same upper-case form (README.TXT, readme.txt), the first in byte order
// keeps it and the others get aliases. Every other name gets an alias: its
// first number is 1 + AliasHash % 9, then the following numbers up to 9,
// then 1 up, then 10 to 99 and on, the first not taken by a short name of
// the directory; names that need aliases take theirs in byte order of the
// host names. So an alias stays the same from run to run while the
// directory's names stay the same, and a new name rarely moves it.
std::vector<std::string> AssignShortNames(
    const std::vector<std::string>& host_names);

// A search name in DOS's 11-character form: eight characters of name and
// three of extension, blank-filled, upper case, with '?' for a character
// that may be anything (a blank included). '*' fills the rest of its field
// with '?', and what follows it in that field counts for nothing; a name or
// extension longer than its field is cut. So "*.*" matches every name,
// "*" and "*." only names without extension, "A?.TXT" both "A.TXT" and
// "AB.TXT". Nothing for a name with a second point or a character DOS does
// not allow.
std::optional<std::string> ParseSearchName(std::string_view name);

// True when the 8.3 name `short_name` matches the 11-character form.
bool MatchesSearchName(std::string_view search_name,
                       std::string_view short_name);

// The entries of one host directory (without "." and "..") with their short
// names.
class DirectoryNames {
 public:
  struct Entry {
    std::string host_name;
    std::string short_name;
  };

  // Reads the directory; nothing when it cannot be read.
  static std::optional<DirectoryNames> Read(const std::string& host_directory);
  explicit DirectoryNames(std::vector<std::string> host_names);

  const std::vector<Entry>& entries() const { return entries_; }

  // The host name that a DOS name component stands for: an exact host name
  // first, then a host name equal but for case (the first in byte order),
  // then a short name or alias. Nothing when none matches.
  std::optional<std::string> Match(std::string_view dos_name) const;

  // The short name of a host name of this directory, or nothing.
  std::optional<std::string> ShortNameOf(std::string_view host_name) const;

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> by_short_;
};

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_NAMES_H_
