// The tools' byte streams on Windows: the C runtime's descriptors 0 to 2,
// and files opened by their host names, in binary mode and not inherited.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace tev {

// Bytes move unchanged through C runtime descriptors. A failed open, read or write gives false or
// no value and copies errno into `error`, the number HostErrorText puts into words; on success
// `error` keeps its old value.
bool StreamIsTerminal(int stream) { return _isatty(stream) != 0; }

std::optional<int> OpenHostStream(const std::string& host_name, int& error) {
  const int fd = _open(host_name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  return fd;
}

// The end of the file is the value 0, not nullopt. _read returns an int, so one call asks for at
// most 1 GiB and may give less.
std::optional<std::size_t> ReadHostStream(int stream, std::span<char> buffer,
                                          int& error) {
  const int n = _read(stream, buffer.data(),
                      static_cast<unsigned>(std::min<std::size_t>(
                          buffer.size(), std::size_t{1} << 30)));
  if (n < 0) {
    error = errno;
    return std::nullopt;
  }
  return static_cast<std::size_t>(n);
}

bool WriteHostStream(int stream, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const int n = _write(stream, bytes.data(),
                         static_cast<unsigned>(std::min<std::size_t>(
                             bytes.size(), std::size_t{1} << 30)));
    if (n < 0) {
      error = errno;
      return false;
    }
    // A write that takes nothing counts as a failure; otherwise the loop would repeat it without
    // end.
    if (n == 0) {
      error = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void CloseHostStream(int stream) { _close(stream); }

std::string HostErrorText(int error) { return std::strerror(error); }

}  // namespace tev
