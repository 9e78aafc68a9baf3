// The real console on Windows: standard output through WriteFile, and on a
// console window the clear-and-home sequence, which the console takes once
// its virtual-terminal processing is on. Console text is the OEM code page's
// bytes, as under DOS: the console's output code page is set to it.
#include <windows.h>

#include <string_view>

#include "platform/console/console.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/windows/ports/win_device.h"

namespace tev {
namespace {

class WindowsConsole : public ConsoleOutput {
 public:
  void Write(std::string_view bytes) override {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()),
                     &written, nullptr)) {
        win::RaiseWin32(kErrorDeviceIo, "standard output", GetLastError());
      }
      if (written == 0) Raise(kErrorDeviceIo);
      bytes.remove_prefix(written);
    }
  }
  std::string_view ClearSequence() const override {
    static const bool terminal = [] {
      HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
      DWORD mode = 0;
      if (!GetConsoleMode(out, &mode)) return false;
      SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT |
                              ENABLE_VIRTUAL_TERMINAL_PROCESSING);
      return true;
    }();
    return terminal ? CaptureConsole::kClear : std::string_view();
  }
};

}  // namespace

bool ConsoleIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

ConsoleOutput& StandardOutputConsole() {
  static WindowsConsole console;
  return console;
}

}  // namespace tev
