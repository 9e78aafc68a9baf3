// The owner of one host file descriptor, closed when the owner goes.
#ifndef TEV_PLATFORM_LINUX_UNIQUE_FD_H_
#define TEV_PLATFORM_LINUX_UNIQUE_FD_H_

#include <utility>

#include "platform/linux/host_layer.h"

namespace tev {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now; returns close()'s errno, or 0.
  int Reset();

 private:
  int fd_ = -1;
};

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_UNIQUE_FD_H_
