// UTF-16 conversions, system messages and the handle owner.
#include "platform/windows/win_text.h"

#include <utility>

namespace tev::win {

// Both conversions call Win32 twice, first for the length and then to fill a string of that size,
// since the length in the other encoding is not known beforehand. SystemMessage fetches UTF-16 and
// hands it to Narrow. UniqueHandle marks itself empty with INVALID_HANDLE_VALUE whenever its
// handle is moved away or closed, so one handle is not closed twice.
std::wstring Widen(std::string_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide =
      MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, result.data(), wide);
  return result;
}

std::string Narrow(std::wstring_view text, UINT code_page, bool* lossless) {
  if (lossless != nullptr) *lossless = true;
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // UTF-8 takes neither a default character nor the flag.
  const bool utf8 = code_page == CP_UTF8;
  BOOL defaulted = FALSE;
  BOOL* used = utf8 ? nullptr : &defaulted;
  // Without this flag a character could turn into a similar one without setting `defaulted`, and
  // the loss would go unseen.
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = utf8 ? nullptr : "?";
  const int narrow = WideCharToMultiByte(code_page, flags, text.data(), size,
                                         nullptr, 0, fallback, used);
  std::string result(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), size, result.data(),
                      narrow, fallback, used);
  if (lossless != nullptr) *lossless = defaulted == FALSE;
  return result;
}

UINT DosCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetOEMCP();
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, so the argument is the address of `text`, and LocalFree must
  // release it.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' ||
          message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(error);
  return Narrow(message, CP_UTF8);
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
  }
  return *this;
}

// The member is emptied before the result is known, so a failed close is not tried again by the
// destructor.
DWORD UniqueHandle::Reset() {
  if (!*this) return 0;
  const BOOL closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  return closed ? 0 : GetLastError();
}

}  // namespace tev::win
