// Standard handles filled with NUL where the program was started without,
// and every descriptor of the C runtime in binary mode: the programs write
// and read bytes, which text mode would change (LF to CR LF, a Ctrl-Z
// taken for the end of a file).
#include "platform/standard_files.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

namespace tev {

void OpenMissingStandardFiles() {
  _fmode = _O_BINARY;
  constexpr DWORD kWhich[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                              STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE handle = GetStdHandle(kWhich[fd]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      _setmode(fd, _O_BINARY);
      continue;
    }
    const HANDLE null_device = CreateFileW(
        L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device == INVALID_HANDLE_VALUE) continue;
    SetStdHandle(kWhich[fd], null_device);
    const int number = _open_osfhandle(reinterpret_cast<intptr_t>(null_device),
                                       fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (number >= 0 && number != fd) {
      _dup2(number, fd);
      _close(number);
    }
    _setmode(fd, _O_BINARY);
  }
}

}  // namespace tev
