// Attributes, dates and sizes of host files as DOS shows them.
#include "platform/dos/dos_file_info.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <vector>

#include "platform/dos/dos_structures.h"
#include "platform/dos/host_dos.h"

namespace tev::dos {
namespace {

// Translates between what the host keeps about a file and what DOS shows of it. Reading merges two
// sources into one attribute byte: the mode bits give directory and read-only, the extended
// attribute gives the rest, with defaults from the kind and name of the file. Setting first reads
// that byte the same way, then changes just the source that differs, in an order that lets a
// failed step be undone. Host times are clamped to the years the packed date can hold before they
// are packed.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

// Seven bits of years since 1980, four of month, five of day: 2024-03-15 gives 44, 3 and 15,
// packed as 586Fh. The fields are not masked, so the caller must pass a year from 1980 to 2107.
std::uint16_t PackDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - kFirstYear) << 9) | (month << 5) |
                                    day);
}

// Seconds are kept in units of two, so 23:59:59 packs as BF7Dh and reads back as 23:59:58.
std::uint16_t PackTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) |
                                    (second / 2));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The raw user.DOSATTRIB value, or nothing when there is none (or the file
// system keeps no user extended attributes).
std::optional<std::string> ReadXattr(const std::string& host_path) {
  std::string value(256, '\0');
  // The value can grow between asking for its size and reading it, so a few rounds are allowed
  // before giving up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t got = getxattr(host_path.c_str(), kDosAttribXattr,
                                 value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
    const ssize_t needed =
        getxattr(host_path.c_str(), kDosAttribXattr, nullptr, 0);
    if (needed < 0) return std::nullopt;
    // The extra byte keeps the buffer from being empty: with size 0, getxattr reports the length
    // instead of reading the value.
    value.assign(static_cast<std::size_t>(needed) + 1, '\0');
  }
  return std::nullopt;
}

bool IsDotName(std::string_view name) {
  return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

mode_t ProcessUmask() {
  // umask can be read only by setting it, so the second call puts the old mask back.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::optional<std::uint32_t> ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' ||
      (value[1] != 'x' && value[1] != 'X')) {
    return std::nullopt;
  }
  std::uint32_t result = 0;
  std::size_t digits = 0;
  for (std::size_t i = 2; i < value.size() && value[i] != '\0'; ++i) {
    const int digit = HexDigit(value[i]);
    // Leading zeros count as digits too; stopping at eight keeps the shift from losing bits.
    if (digit < 0 || ++digits > 8) return std::nullopt;
    result = (result << 4) | static_cast<std::uint32_t>(digit);
  }
  // Reached by a value such as "0x" followed directly by a NUL, which passes the length check
  // above.
  if (digits == 0) return std::nullopt;
  return result;
}

std::string FormatDosAttrib(std::uint32_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  // The body runs at least once, so 0 becomes "0x0" rather than a bare "0x".
  do {
    digits.insert(digits.begin(), kHex[value & 0x0F]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

std::uint8_t DosAttributesOf(const std::string& host_path,
                             std::string_view host_name,
                             const struct stat& st) {
  const bool directory = S_ISDIR(st.st_mode);
  std::uint8_t attributes = directory ? kAttrDirectory : 0;
  if (!directory && (st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  std::optional<std::uint32_t> kept;
  if (std::optional<std::string> raw = ReadXattr(host_path)) {
    kept = ParseDosAttrib(*raw);
  }
  // A valid value replaces the defaults even when it is zero: with "0x0", a file named .profile
  // shows neither hidden nor archive.
  if (kept) {
    attributes |= static_cast<std::uint8_t>(*kept & kXattrBits);
  } else {
    if (!directory) attributes |= kAttrArchive;
    if (IsDotName(host_name)) attributes |= kAttrHidden;
  }
  return attributes;
}

DosStatus SetDosAttributes(const std::string& host_path,
                           std::string_view host_name,
                           std::uint8_t attributes) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return {kDosFileNotFound};
  const bool directory = S_ISDIR(st.st_mode);
  const std::uint8_t current = DosAttributesOf(host_path, host_name, st);

  const bool want_read_only = !directory && (attributes & kAttrReadOnly) != 0;
  const bool read_only = (current & kAttrReadOnly) != 0;
  mode_t mode = st.st_mode & 07777;
  if (want_read_only && !read_only) {
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else if (!want_read_only && read_only) {
    // With a umask of 022, mode 0444 becomes 0644; with 002 it becomes 0664.
    mode |= S_IWUSR | ((S_IWGRP | S_IWOTH) & ~ProcessUmask());
  }
  const mode_t old_mode = st.st_mode & 07777;

  const std::uint8_t want_bits = attributes & kXattrBits;
  // Compared with the bits as shown, defaults included, so asking for what already shows writes no
  // extended attribute.
  const bool change_bits = want_bits != (current & kXattrBits);
  // Other layers' bits in the value (directory, not-indexed, ...) stay.
  std::uint32_t value = want_bits;
  const std::optional<std::string> old_raw = ReadXattr(host_path);
  if (old_raw) {
    // With "0x30" stored and hidden alone wanted, 10h survives and the new value is 12h.
    if (auto kept = ParseDosAttrib(*old_raw)) value |= *kept & ~kXattrBits;
  }
  // A read-only file must be writable before its extended attributes can
  // change (for anyone but root), also when it stays read-only, and it
  // becomes read-only last.
  const bool writable_first = read_only && (!want_read_only || change_bits);
  // A file that stays read-only gets the owner's write bit just for the while, 0444 going to 0644
  // and back; otherwise this is already the final mode and no second chmod follows.
  const mode_t first_mode = want_read_only ? old_mode | S_IWUSR : mode;
  if (writable_first && chmod(host_path.c_str(), first_mode) != 0) {
    return {kDosAccessDenied};
  }
  if (change_bits) {
    const std::string text = FormatDosAttrib(value);
    if (setxattr(host_path.c_str(), kDosAttribXattr, text.data(), text.size(),
                 0) != 0) {
      if (writable_first) chmod(host_path.c_str(), old_mode);
      return {kDosAccessDenied};
    }
  }
  const mode_t now_mode = writable_first ? first_mode : old_mode;
  if (mode != now_mode && chmod(host_path.c_str(), mode) != 0) {
    // Someone who may write the file but does not own it: the bits were
    // changed already, so put them back and leave the file as it was.
    if (change_bits) {
      // The old text goes back byte for byte, with anything behind a NUL; a file that had none
      // loses the new attribute instead.
      if (old_raw) {
        setxattr(host_path.c_str(), kDosAttribXattr, old_raw->data(),
                 old_raw->size(), 0);
      } else {
        removexattr(host_path.c_str(), kDosAttribXattr);
      }
    }
    if (now_mode != old_mode) chmod(host_path.c_str(), old_mode);
    return {kDosAccessDenied};
  }
  return {};
}

DosDateTime DosDateTimeOf(std::time_t host_time) {
  std::tm local{};
  if (localtime_r(&host_time, &local) == nullptr) {
    return {PackDate(kFirstYear, 1, 1), 0};
  }
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return {PackDate(kFirstYear, 1, 1), 0};
  if (year > kLastYear)
    return {PackDate(kLastYear, 12, 31), PackTime(23, 59, 58)};
  // A leap second of 60 would pack as 30 units, one past the highest that DOS uses.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {PackDate(year, local.tm_mon + 1, local.tm_mday),
          PackTime(local.tm_hour, local.tm_min, second)};
}

}  // namespace tev::dos
