// What DOS shows of a host file: its attribute byte (read-only from the
// owner's write permission; hidden, system and archive from the extended
// attribute user.DOSATTRIB), its packed date and time, its 32-bit size.
#ifndef TEV_PLATFORM_DOS_DOS_FILE_INFO_H_
#define TEV_PLATFORM_DOS_DOS_FILE_INFO_H_

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/drive_model.h"

namespace tev::dos {

// The extended attribute that DOS and Windows layers on Linux share, holding
// "0x" and hex digits (sometimes with a NUL and more data behind).
inline constexpr char kDosAttribXattr[] = "user.DOSATTRIB";

// The attribute bits the extended attribute carries for this layer.
inline constexpr std::uint8_t kXattrBits = 0x02 | 0x04 | 0x20;

// The value of a user.DOSATTRIB text: "0x" (or "0X") and 1 to 8 hex digits
// of either case, ended by the end of the value or a NUL. Nothing for
// anything else.
std::optional<std::uint32_t> ParseDosAttrib(std::string_view value);
// The text this layer writes: "0x" and lower-case hex digits without
// leading zeros, no NUL.
std::string FormatDosAttrib(std::uint32_t value);

// The DOS attribute byte of the host object at `host_path` whose stat is
// `st` and whose name in its directory is `host_name`: 10h for a directory;
// 01h for a file without the owner's write permission (never for a
// directory); 02h, 04h and 20h from user.DOSATTRIB when it holds a valid
// value, else 20h for a file and 02h for a name that begins with '.'.
std::uint8_t DosAttributesOf(const std::string& host_path,
                             std::string_view host_name, const struct stat& st);

// Sets the attribute byte of the host object: read-only by removing the
// write bits or restoring them (as the umask allows, the owner's always);
// hidden, system and archive in user.DOSATTRIB. A directory is never made
// read-only. Where the file system keeps no user extended attributes,
// hidden, system and archive can stay as they read but not change. Fails
// with 5 (access denied) when the change cannot be made (2 when the file is
// gone); on failure the file is as it was.
DosStatus SetDosAttributes(const std::string& host_path,
                           std::string_view host_name, std::uint8_t attributes);

// DOS's packed date and time of a host time, in local time; times before
// 1980 read as 1980-01-01 00:00:00, after 2107 as 2107-12-31 23:59:58.
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DosDateTime DosDateTimeOf(std::time_t host_time);

// The size as DOS's 32 bits hold it: saturated at FFFFFFFFh.
inline std::uint32_t DosSizeOf(long long host_size) {
  if (host_size < 0) return 0;
  if (host_size > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(host_size);
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_FILE_INFO_H_
