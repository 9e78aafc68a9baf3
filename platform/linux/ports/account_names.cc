// Names from /etc/passwd and /etc/group.
#include "platform/linux/ports/account_names.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/linux/ports/host_device.h"

namespace tev {

// The file is read directly with system calls: the C++ streams would bring
// their locale machinery into every start of the program.
std::string IdName(const char* path, unsigned id) {
  std::string text;
  UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  char buffer[4096];
  while (fd) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string number = std::to_string(id);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    std::size_t first = line.find(':');
    std::size_t second = line.find(':', first + 1);
    std::size_t third = line.find(':', second + 1);
    if (first == std::string_view::npos || third == std::string_view::npos) {
      continue;
    }
    if (line.substr(second + 1, third - second - 1) == number) {
      return std::string(line.substr(0, first));
    }
  }
  return number;
}

}  // namespace tev
