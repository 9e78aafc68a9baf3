// Reading and rewriting user.DOSATTRIB values in their text and binary
// forms.
#include "platform/dos/dos_attrib_value.h"

namespace tev::dos {
namespace {

constexpr int kFirstVersion = 1;
constexpr int kLastVersion = 5;
// The bytes of each version's fields, index 1 to 5 (version 2 with the
// shortest name, the NUL alone).
constexpr std::size_t kFieldBytes[] = {0, 40, 53, 44, 24, 16};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t AlignUp(std::size_t offset, std::size_t to) {
  return (offset + to - 1) / to * to;
}

std::uint32_t Le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1]))
             << 8;
}

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::optional<DosAttribValue> DosAttribValue::Parse(std::string_view raw) {
  DosAttribValue value;
  value.raw_ = std::string(raw);

  const std::size_t nul = raw.find('\0');
  if (nul != std::string_view::npos) {
    const std::size_t version_at = AlignUp(nul + 1, 2);
    if (version_at + 4 <= raw.size()) {
      const std::uint32_t version = Le16(raw, version_at);
      // The second copy is the level of the fields that follow; a value
      // whose two disagree is no value Samba wrote.
      if (version >= kFirstVersion && version <= kLastVersion &&
          Le16(raw, version_at + 2) == version) {
        const std::size_t fields_at = AlignUp(version_at + 4, 4);
        const std::size_t end = fields_at + kFieldBytes[version];
        // Version 2 ends with a NUL-ended name.
        if (end <= raw.size() && (version != 2 || raw.find('\0', end - 1) !=
                                                      std::string_view::npos)) {
          value.version_ = static_cast<int>(version);
          value.text_end_ = nul;
          value.version_at_ = version_at;
          value.fields_at_ = fields_at;
          value.attribute_at_ = fields_at + (version == 1 ? 0 : 4);
          value.attributes_ = Le32(raw, value.attribute_at_);
          return value;
        }
      }
    }
  }

  if (raw.size() < 3 || raw[0] != '0' || (raw[1] != 'x' && raw[1] != 'X')) {
    return std::nullopt;
  }
  std::uint32_t bits = 0;
  std::size_t end = 2;
  for (; end < raw.size() && raw[end] != '\0'; ++end) {
    const int digit = HexDigit(raw[end]);
    if (digit < 0 || end - 2 >= 8) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  if (end == 2) return std::nullopt;
  value.attributes_ = bits;
  value.text_end_ = end;
  return value;
}

std::string DosAttribValue::With(std::uint32_t attributes) const {
  if (version_ == 0) {
    // "0x" or "0X" as found, the new digits, and the NUL when there was
    // one. What followed the NUL goes: no layer reads it, and behind digits
    // of another length it could read as a binary value.
    std::string text =
        raw_.substr(0, 2) + FormatDosAttrib(attributes).substr(2);
    if (text_end_ < raw_.size()) text.push_back('\0');
    return text;
  }
  std::string bytes = raw_;
  PutLe32(bytes, attribute_at_, attributes);
  if (text_end_ == 0) return bytes;

  const std::string text = FormatDosAttrib(attributes);
  if (text.size() == text_end_) {
    bytes.replace(0, text.size(), text);
    return bytes;
  }
  // A string of another length moves what follows it to new alignments;
  // the version and the fields are carried over unchanged.
  std::string rebuilt = text;
  rebuilt.push_back('\0');
  rebuilt.resize(AlignUp(rebuilt.size(), 2), '\0');
  rebuilt.append(bytes, version_at_, 4);
  rebuilt.resize(AlignUp(rebuilt.size(), 4), '\0');
  rebuilt.append(bytes, fields_at_, std::string::npos);
  return rebuilt;
}

std::string FormatDosAttrib(std::uint32_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[value & 0x0F]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

}  // namespace tev::dos
