// The Windows host's DOS services: INT 21h over Win32. The register
// meaning stays at the handlers; below them the Win32 calls return values.
// Drive letters, their current directories, 8.3 short names and the
// R/H/S/A attributes are the file system's own here.
#ifndef TEV_PLATFORM_WINDOWS_DOS_WIN_DOS_H_
#define TEV_PLATFORM_WINDOWS_DOS_WIN_DOS_H_

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_errors.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/host.h"
#include "platform/windows/host_layer.h"

namespace tev::dos {

// The DOS error for a Win32 error, `otherwise` where none fits.
std::uint16_t DosErrorOfWin32(DWORD error, std::uint16_t otherwise);

// The NUL-terminated text at `text` in conventional memory, at most a
// segment; nothing when no NUL ends it there.
std::optional<std::string> LoadDosText(FarPointer text);

// Drive numbers from 0 (A:). The current drive, from the process's
// current directory; -1 when that is no drive letter's (a UNC path).
int CurrentDrive();
// The full Win32 path of a DOS path, each drive keeping its own current
// directory as Windows keeps it; nothing for an empty path or one with a
// drive letter that is not a drive.
std::optional<std::wstring> FullPath(std::string_view dos_path);
// The drive of a full path ("C:\..." gives 2), or -1.
int DriveOfFullPath(std::wstring_view path);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_WINDOWS_DOS_WIN_DOS_H_
