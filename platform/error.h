// The one error type of the program: a numeric code raised to the trap.
#ifndef TEV_PLATFORM_ERROR_H_
#define TEV_PLATFORM_ERROR_H_

#include <exception>
#include <string>
#include <string_view>

namespace tev {

// Error codes the channel and the lists raise; the command's own codes live
// with the command.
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

class Error : public std::exception {
 public:
  explicit Error(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "tev::Error"; }

 private:
  int code_;
};

// Raises `code` to the error trap; control never comes back.
[[noreturn]] void Raise(int code);

// Raises `code` after a host call failed, keeping one line for standard
// error that names the host object and the system's reason (and a fix where
// one is common). The error report shows the code alone; the note follows it.
[[noreturn]] void RaiseHostFailure(int code, std::string note);

// The note of the last host failure raised, or empty. Cleared by TakeHostNote.
const std::string& HostNote();
std::string TakeHostNote();

// Writes the note of the last host failure, if there is one, as one line on
// standard error and clears it. Best effort: a standard error that cannot be
// written changes nothing about the run.
void WriteHostNote();

// Writes `line` and a line end on standard error, best effort as above.
void WriteErrorLine(std::string_view line);

// Makes a write to a reader that went away (a closed pipe on standard output
// or on a port) fail with EPIPE, which becomes an error code, instead of
// ending the process by SIGPIPE. Only the first call asks the system.
void IgnoreBrokenPipe();

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, which
// becomes an error code, instead of ending the process by SIGXFSZ part-way
// through a line. Only the first call asks the system.
void IgnoreFileSizeSignal();

}  // namespace tev

#endif  // TEV_PLATFORM_ERROR_H_
