// DOS 8.3 names for host names: which host names fit 8.3 as they stand, the
// short aliases of those that do not, and the short names of one directory.
#ifndef TEV_PLATFORM_DOS_DOS_NAMES_H_
#define TEV_PLATFORM_DOS_DOS_NAMES_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev::dos {

// A character DOS allows in a file name: letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~. Host bytes from 80h up are refused, since
// host names are UTF-8 and would show as other characters of the PC code
// page.
bool IsDosNameChar(unsigned char c);

// True when DOS refuses the name component outright, whatever the directory
// holds: a point after the one that starts its extension ("A.B.C",
// "SUB..") or a character that no DOS name holds: " + , / : ; < = > [ \ ] |
// and the control characters 00h to 1Fh (a TAB among them). The wildcards
// and blanks are no such characters: a blank that ends a field is DOS's own
// padding of the 8.3 form, and one inside a name is part of it.
bool DosRefusesName(std::string_view name);

// True when the two texts are equal with a to z folded to upper case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True when the host name is an 8.3 name once upper-cased: one to eight name
// characters, then optionally one point and one to three more. "." and ".."
// do not count (they are the directory's own entries).
bool FitsShortName(std::string_view host_name);

// The stable hash behind an alias (32-bit FNV-1a of the bytes).
std::uint32_t AliasHash(std::string_view host_name);

// The alias of `host_name` in the familiar form with the given number (1 and
// up): the basis name (the host name without leading points, cut at its
// last point; blanks and points dropped, other characters DOS refuses made
// '_', upper case) cut so that basis, '~' and the number fit eight
// characters, then a point and the first three characters of the extension
// (what follows the last point, converted the same way) when there is one.
// A basis left empty is "_".
std::string AliasWithNumber(std::string_view host_name, int number);

// The alias of `host_name` in the hashed form with the given number: the
// first two characters of the basis and four hex digits of the name's hash
// in place of the basis, otherwise as AliasWithNumber.
std::string HashedAlias(std::string_view host_name, int number);

// The short names of a directory's entries, in the order given. Each name's
// short name depends on that name alone, except where two names want the
// same one, so a name that comes or goes moves no other name's short name
// but one that wants exactly the same:
// - a host name that fits 8.3 shows as its upper-case form; when several
//   have the same upper-case form (README.TXT, readme.txt), the first in
//   byte order keeps it;
// - any other name (and one that lost its upper-case form) wants its
//   familiar alias, AliasWithNumber with the number 1 + AliasHash % 4; when
//   several want the same one, or an 8.3 name has it, the first in byte
//   order keeps it;
// - the rest take the first of HashedAlias with 1, 2, 3 and on that no
//   short name has, in the order of the hash in that alias and then in
//   byte order of their host names.
std::vector<std::string> AssignShortNames(
    const std::vector<std::string>& host_names);

// The familiar number of a name's alias (1 to 4).
int FamiliarAliasNumber(std::string_view host_name);

// A search name in DOS's 11-character form: eight characters of name and
// three of extension, blank-filled, upper case, with '?' for a character
// that may be anything (a blank included). '*' fills the rest of its field
// with '?', and what follows it in that field counts for nothing; a name or
// extension longer than its field is cut. So "*.*" matches every name,
// "*" and "*." only names without extension, "A?.TXT" both "A.TXT" and
// "AB.TXT". A blank stands for itself, so one that ends a field is the
// field's own fill ("README .TXT" is README.TXT). Nothing for a name with a
// second point or a character DOS does not allow.
std::optional<std::string> ParseSearchName(std::string_view name);

// True when the 8.3 name `short_name` matches the 11-character form.
bool MatchesSearchName(std::string_view search_name,
                       std::string_view short_name);

// True when a DOS name component may be an alias: only aliases hold '~'
// among the short names that are not a host name's own upper-case form, so
// any other name is looked up among the host names alone.
bool MayBeAlias(std::string_view dos_name);

// What reads the host names of one directory for the DOS side: calls
// `visit` with each (without "." and "..") until it gives false; false when
// the directory cannot be read. The host supplies it (for Linux,
// platform/linux/dos/host_directory.h).
using HostNameVisitor = std::function<bool(std::string_view)>;
using HostNameLister = std::function<bool(const HostNameVisitor& visit)>;

// A short name as text (up to twelve characters).
struct ShortNameText {
  char text[12] = {};
  std::uint8_t length = 0;
  operator std::string_view() const { return {text, length}; }
};

// A host name of a directory as text, NUL-ended so that data() can go to
// the host's calls. It holds the text itself or points into the directory's
// names, so it lives no longer than the DirectoryNames it came from.
class EntryName {
 public:
  EntryName(const char* text, std::size_t length)
      : pointer_(text), length_(length) {}
  explicit EntryName(const ShortNameText& own) : length_(own.length) {
    std::copy(own.text, own.text + own.length, text_);
  }
  EntryName(const EntryName& other) { *this = other; }
  EntryName& operator=(const EntryName& other) {
    pointer_ = other.pointer_;
    length_ = other.length_;
    std::copy(std::begin(other.text_), std::end(other.text_), text_);
    return *this;
  }
  const char* data() const { return pointer_ != nullptr ? pointer_ : text_; }
  std::size_t size() const { return length_; }
  operator std::string_view() const { return {data(), length_}; }

 private:
  const char* pointer_ = nullptr;
  std::size_t length_ = 0;
  char text_[13] = {};
};

// The entries of one host directory (without "." and "..") with their short
// names, kept compactly, since a directory may hold millions of them: one
// block of host names, and twelve bytes for each entry, its short name
// packed in eight of them (see ShortNameKey) and where its host name is.
// A host name that is its own short name (an 8.3 name in upper case) is
// kept as the short name alone. The entries are in no particular order
// until KeepSortedByShortName.
class DirectoryNames {
 public:
  // The names that `list` gives, with their short names; nothing when it
  // cannot read its directory.
  static std::optional<DirectoryNames> FromListing(const HostNameLister& list);
  DirectoryNames() = default;  // an empty directory
  explicit DirectoryNames(const std::vector<std::string>& host_names);

  std::size_t size() const { return entries_.size(); }
  EntryName host_name(std::size_t index) const;
  ShortNameText short_name(std::size_t index) const;

  // The host name that a DOS name component stands for: an exact host name
  // first, then a host name equal but for case (the first in byte order),
  // then, for a name that MayBeAlias, an alias. Nothing when none matches.
  std::optional<std::string> Match(std::string_view dos_name) const;

  // The short name of a host name of this directory, or nothing.
  std::optional<std::string> ShortNameOf(std::string_view host_name) const;

  // Keeps only the entries whose short name `keep` accepts, in the order of
  // their short names; when their names take less than half the block, the
  // memory of the others is given back.
  void KeepSortedByShortName(const std::function<bool(std::string_view)>& keep);

  // The bytes this object holds.
  std::size_t MemoryBytes() const {
    return names_.capacity() + entries_.capacity() * sizeof(Entry);
  }

 private:
  friend class ShortNameAssigner;
  // The key in two halves, so that an entry takes twelve bytes, not
  // sixteen.
  struct Entry {
    std::uint32_t key_high = 0;
    std::uint32_t key_low = 0;
    // Where the host name begins in names_, or kOwnShortName.
    std::uint32_t offset = 0;
    std::uint64_t key() const {
      return (std::uint64_t{key_high} << 32) | key_low;
    }
    void set_key(std::uint64_t key) {
      key_high = static_cast<std::uint32_t>(key >> 32);
      key_low = static_cast<std::uint32_t>(key);
    }
  };
  static constexpr std::uint32_t kOwnShortName = 0xFFFFFFFFu;
  void AddName(std::string_view host_name);
  void AssignShortNames();
  EntryName NameOf(const Entry& entry) const;

  std::string names_;
  std::vector<Entry> entries_;
};

// Short names packed into 64 bits, in an order that is the order of their
// texts: the eight characters of the name and the three of the extension,
// each one of 54 symbols (the characters of short names, the point between
// the name and a non-empty extension, the end of the text), read as the
// digits of one number. Nothing for a text that is no short name.
std::optional<std::uint64_t> ShortNameKey(std::string_view short_name);
ShortNameText ShortNameOfKey(std::uint64_t key);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_NAMES_H_
