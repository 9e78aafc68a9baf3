// The error codes that the platform's parts raise, and the system's name
// for each code; the command's own codes live with the command.
#ifndef TEV_PLATFORM_ERROR_CODES_H_
#define TEV_PLATFORM_ERROR_CODES_H_

#include <string_view>

namespace tev {

inline constexpr int kErrorIllegalFunctionCall = 5;
inline constexpr int kErrorSubscriptOutOfRange = 9;
inline constexpr int kErrorDeviceTimeout = 24;
inline constexpr int kErrorDeviceFault = 25;
inline constexpr int kErrorOutOfPaper = 27;
inline constexpr int kErrorBadFileNumber = 52;
inline constexpr int kErrorFileNotFound = 53;
inline constexpr int kErrorDeviceIo = 57;
inline constexpr int kErrorDiskFull = 61;
inline constexpr int kErrorInputPastEnd = 62;
inline constexpr int kErrorBadFileName = 64;
inline constexpr int kErrorTooManyFiles = 67;
inline constexpr int kErrorDeviceUnavailable = 68;
inline constexpr int kErrorPathFileAccess = 75;
inline constexpr int kErrorPathNotFound = 76;

// The system's name for an error code ("Device timeout" for 24, "File not
// found" for 53, ...), or "Unprintable error" for a code without one.
std::string_view SystemErrorMessage(int code);

}  // namespace tev

#endif  // TEV_PLATFORM_ERROR_CODES_H_
