// Closing an owned descriptor.
#include "platform/linux/unique_fd.h"

#include <errno.h>
#include <unistd.h>

namespace tev {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() { Reset(); }

int UniqueFd::Reset() {
  if (fd_ < 0) return 0;
  int result = close(std::exchange(fd_, -1));
  // After EINTR Linux has released the descriptor already; it is not an
  // error of the data.
  return result == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace tev
