// The forms of the user.DOSATTRIB value that DOS and Windows layers on Linux
// write, read and rewritten so that a change keeps the form it found.
//
// Text: "0x" (or "0X") and 1 to 8 hex digits, ended by the end of the value
// or a NUL (Wine writes it without a NUL, older Samba with one).
//
// Binary (Samba with "store dos attributes"): a NUL-ended hex string, often
// empty; zero bytes up to an even offset; the 16-bit little-endian version;
// the version again as 16 bits; zero bytes up to a multiple of 4; then the
// version's fields, 32-bit ones and 64-bit ones each at a multiple of 4
// (offsets from the start of the fields):
//   1: attribute 0, EA size 4, size 8, allocation 16, created 24,
//      changed 32 (40 bytes)
//   2: flags 0, attribute 4, EA size 8, size 12, allocation 20, created 28,
//      changed 36, written 44, then a NUL-ended name (53 bytes and more)
//   3: valid fields 0, attribute 4, EA size 8, size 12, allocation 20,
//      created 28, changed 36 (44 bytes)
//   4: valid fields 0, attribute 4, a time 8, created 16 (24 bytes)
//   5: valid fields 0, attribute 4, created 8 (16 bytes)
// Version 5, as Samba 4.17 writes it for a hidden and system file, is the 24
// bytes 00 00 05 00 05 00 00 00 11 00 00 00 06 00 00 00 and the creation
// time.
#ifndef TEV_PLATFORM_DOS_DOS_ATTRIB_VALUE_H_
#define TEV_PLATFORM_DOS_DOS_ATTRIB_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tev::dos {

// The extended attribute that DOS and Windows layers on Linux share.
inline constexpr char kDosAttribXattr[] = "user.DOSATTRIB";

class DosAttribValue {
 public:
  // The value in one of the forms above, or nothing for anything else
  // (the binary form needs a known version and all of its fields; what
  // follows them is kept but not read).
  static std::optional<DosAttribValue> Parse(std::string_view raw);

  // The stored attribute bits, all 32 of them.
  std::uint32_t attributes() const { return attributes_; }
  // 0 for the text form, else the binary form's version.
  int version() const { return version_; }

  // The value's bytes with `attributes` stored in place of the old bits:
  // text stays text (its prefix and its NUL kept, what followed the NUL
  // dropped); in
  // the binary form only the attribute field changes, and the hex string
  // with it when it is not empty; every other field and byte stays.
  std::string With(std::uint32_t attributes) const;

 private:
  std::string raw_;
  int version_ = 0;
  std::uint32_t attributes_ = 0;
  // Text: the end of the digits. Binary: the length of the hex string.
  std::size_t text_end_ = 0;
  // Binary: where the version and the fields begin.
  std::size_t version_at_ = 0;
  std::size_t fields_at_ = 0;
  std::size_t attribute_at_ = 0;
};

// The text this layer writes for a new value: "0x" and lower-case hex
// digits without leading zeros, no NUL.
std::string FormatDosAttrib(std::uint32_t value);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_ATTRIB_VALUE_H_
