// Raising errors, and the system's names of the codes.
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace tev {
namespace {

// Raise throws a code without looking it up, while SystemErrorMessage searches this table from the
// front, so a code missing here can still be raised. The array's size must match its entries: a
// spare element would be code 0 with an empty text.
constexpr std::array<std::pair<int, std::string_view>, 15> kMessages = {{
    {kErrorIllegalFunctionCall, "Illegal function call"},
    {kErrorSubscriptOutOfRange, "Subscript out of range"},
    {kErrorDeviceTimeout, "Device timeout"},
    {kErrorDeviceFault, "Device fault"},
    {kErrorOutOfPaper, "Out of paper"},
    {kErrorBadFileNumber, "Bad file number"},
    {kErrorFileNotFound, "File not found"},
    {kErrorDeviceIo, "Device I/O error"},
    {kErrorDiskFull, "Disk full"},
    {kErrorInputPastEnd, "Input past end of file"},
    {kErrorBadFileName, "Bad file name"},
    {kErrorTooManyFiles, "Too many files"},
    {kErrorDeviceUnavailable, "Device unavailable"},
    {kErrorPathFileAccess, "Path/File access error"},
    {kErrorPathNotFound, "Path not found"},
}};

}  // namespace

void Raise(int code) { throw Error(code); }

std::string_view SystemErrorMessage(int code) {
  const auto* found =
      std::find_if(kMessages.begin(), kMessages.end(),
                   [code](const auto& entry) { return entry.first == code; });
  // Both results view string literals, which last as long as the program. Code 5 gives the first
  // entry's text, code 6 the fallback.
  return found != kMessages.end() ? found->second : "Unprintable error";
}

}  // namespace tev
