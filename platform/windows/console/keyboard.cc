// Keys on Windows: from the console's key events when standard input is a
// console (the PC's scan codes come with them), else the bytes of the file
// or pipe on standard input. Waits block in the system, costing no
// processor time.
#include "platform/console/keyboard.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/host.h"

namespace tev {
namespace {

std::string& Pending() {
  static std::string pending;
  return pending;
}

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

enum class Fill { kData, kTimeout, kEnd };

// The keys of one console key event: its character, or NUL and the scan
// code for a key without one that the PC's keyboard has.
void AppendKeyEvent(const KEY_EVENT_RECORD& key, std::string& out) {
  if (!key.bKeyDown) return;
  const wchar_t c = key.uChar.UnicodeChar;
  for (WORD i = 0; i < std::max<WORD>(key.wRepeatCount, 1); ++i) {
    if (c != 0) {
      char byte = '?';
      WideCharToMultiByte(GetConsoleCP(), 0, &c, 1, &byte, 1, "?", nullptr);
      out += byte;
      continue;
    }
    const WORD scan = key.wVirtualScanCode;
    const bool extended_key =
        (scan >= 0x3B && scan <= 0x44) ||
        (scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) ||
        key.wVirtualKeyCode == VK_F11 || key.wVirtualKeyCode == VK_F12;
    if (!extended_key) return;
    if (key.wVirtualKeyCode == VK_F11) {
      out += ExtendedKey(kScanF11);
    } else if (key.wVirtualKeyCode == VK_F12) {
      out += ExtendedKey(kScanF12);
    } else {
      out += ExtendedKey(static_cast<char>(scan));
    }
  }
}

Fill FillInput(int timeout_ms) {
  HANDLE in = Input();
  const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  if (IsConsole(in)) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      const DWORD waited = static_cast<DWORD>(GetTickCount64() - start);
      const DWORD left =
          wait == INFINITE ? INFINITE : (waited >= wait ? 0 : wait - waited);
      const DWORD ready = WaitForSingleObject(in, left);
      if (ready == WAIT_TIMEOUT) return Fill::kTimeout;
      if (ready != WAIT_OBJECT_0) return Fill::kEnd;
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!ReadConsoleInputW(in, records, 64, &got)) return Fill::kEnd;
      const std::size_t before = Pending().size();
      for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == KEY_EVENT) {
          AppendKeyEvent(records[i].Event.KeyEvent, Pending());
        }
      }
      if (Pending().size() > before) return Fill::kData;
    }
  }
  // A pipe can be asked what is waiting; a file always has data or its end.
  if (GetFileType(in) == FILE_TYPE_PIPE && wait != INFINITE) {
    const ULONGLONG deadline = GetTickCount64() + wait;
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
        return Fill::kEnd;
      }
      if (available > 0) break;
      if (GetTickCount64() >= deadline) return Fill::kTimeout;
      Sleep(10);
    }
  }
  char buffer[4096];
  DWORD got = 0;
  if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) {
    return Fill::kEnd;
  }
  Pending().append(buffer, got);
  return Fill::kData;
}

}  // namespace

bool KeyboardIsTerminal() { return IsConsole(Input()); }

std::optional<std::string> NextKey(int timeout_ms, bool& at_end) {
  at_end = false;
  std::string& in = Pending();
  while (in.empty()) {
    const Fill fill = FillInput(timeout_ms);
    if (fill == Fill::kEnd) at_end = true;
    if (fill != Fill::kData) return std::nullopt;
  }
  const std::size_t length = in[0] == '\0' && in.size() > 1 ? 2 : 1;
  std::string key = in.substr(0, length);
  in.erase(0, length);
  return key;
}

std::optional<char> PeekInputByte() {
  std::string& in = Pending();
  while (in.empty()) {
    if (FillInput(-1) != Fill::kData) return std::nullopt;
  }
  return in[0];
}

std::optional<char> NextInputByte() {
  std::optional<char> c = PeekInputByte();
  if (c) Pending().erase(0, 1);
  return c;
}

void WriteToKeyboardTerminal(std::string_view bytes) {
  // Echo is a courtesy: a console that takes none loses only the echo.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
            static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void DiscardKeyboardInput() { Pending().clear(); }

void DropTypedAhead() { FlushConsoleInputBuffer(Input()); }

// Key events come whole from the console whatever its mode; only line
// input, echo and Ctrl+C handling are turned off, and restored after. A
// nested raw mode finds the console raw already and leaves it to the outer
// one.
namespace {
constexpr DWORD kCookedInput =
    ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
}  // namespace

static_assert(sizeof(DWORD) <= sizeof(KeyboardModeSave::bytes));

bool EnterRawKeyboardMode(KeyboardModeSave& saved) {
  DWORD mode = 0;
  if (!GetConsoleMode(Input(), &mode) || (mode & kCookedInput) == 0) {
    return false;
  }
  std::memcpy(saved.bytes, &mode, sizeof mode);
  return SetConsoleMode(Input(), mode & ~kCookedInput) != 0;
}

void RestoreKeyboardMode(const KeyboardModeSave& saved) {
  DWORD mode = 0;
  std::memcpy(&mode, saved.bytes, sizeof mode);
  SetConsoleMode(Input(), mode);
}

}  // namespace tev
