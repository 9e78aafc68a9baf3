// Text between the program's 8-bit strings and Win32's UTF-16, and the
// system's own wording of a Win32 error.
#ifndef TEV_PLATFORM_WINDOWS_WIN_TEXT_H_
#define TEV_PLATFORM_WINDOWS_WIN_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/windows/host_layer.h"

namespace tev::win {

// `text` in code page `code_page` as UTF-16; bytes the code page has no
// character for become U+FFFD.
std::wstring Widen(std::string_view text, UINT code_page);

// `text` in code page `code_page`; characters it cannot show become '?'.
// `lossless`, when given, tells whether every character had its own byte.
std::string Narrow(std::wstring_view text, UINT code_page,
                   bool* lossless = nullptr);

// The code page DOS names are in: the console's output code page when there
// is a console, else the system's OEM code page.
UINT DosCodePage();

// Names as DOS shows them and as Win32 takes them.
inline std::wstring WideName(std::string_view name) {
  return Widen(name, DosCodePage());
}
inline std::string DosName(std::wstring_view name, bool* lossless = nullptr) {
  return Narrow(name, DosCodePage(), lossless);
}

// The system's message for `error` on one line ("Access is denied."), or
// "error N" where the system has none.
std::string SystemMessage(DWORD error);

// Owns a kernel handle; closes it at the end of its life.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  ~UniqueHandle() { Reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const {
    return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
  }
  // Closes the handle; the system's error when closing failed, else 0.
  DWORD Reset();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace tev::win

#endif  // TEV_PLATFORM_WINDOWS_WIN_TEXT_H_
