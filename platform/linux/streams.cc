// The tools' byte streams on Linux: descriptors 0 to 2, and files opened
// by their host names.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace tev {

// Passes reads and writes straight to host descriptors; the standard streams' numbers must equal
// 0, 1 and 2, as no table maps them. Calls broken by a signal are retried. Other failures put
// errno in `error`, which HostErrorText can turn into words, and on success `error` is left as it
// was.
static_assert(kStandardInputStream == STDIN_FILENO);
static_assert(kStandardOutputStream == STDOUT_FILENO);
static_assert(kStandardErrorStream == STDERR_FILENO);

bool StreamIsTerminal(int stream) { return isatty(stream) == 1; }

std::optional<int> OpenHostStream(const std::string& host_name, int& error) {
  const int fd = open(host_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  return fd;
}

std::optional<std::size_t> ReadHostStream(int stream, std::span<char> buffer,
                                          int& error) {
  for (;;) {
    const ssize_t n = read(stream, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    // Zero is the end of the input, and a count below the buffer's size is no error.
    return static_cast<std::size_t>(n);
  }
}

bool WriteHostStream(int stream, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = write(stream, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    // A write that takes nothing and sets no errno would keep this loop going for ever.
    if (n == 0) {
      error = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void CloseHostStream(int stream) { close(stream); }

std::string HostErrorText(int error) { return std::strerror(error); }

}  // namespace tev
