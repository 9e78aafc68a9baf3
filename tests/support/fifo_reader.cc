// The read side of a FIFO for tests.
#include "tests/support/fifo_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/clock.h"

namespace tev::testing {

// Opens the FIFO without blocking and lets a thread gather its bytes. Bytes() joins that thread
// before it reads bytes_, so no lock is needed, and the destructor joins it before closing the
// descriptor it polls.
FifoReader::FifoReader(const std::string& path, bool read, int timeout_ms)
    : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
  if (read && fd_ >= 0) {
    thread_ = std::thread([this, timeout_ms] { Collect(timeout_ms / 10); });
  }
}

FifoReader::~FifoReader() {
  if (thread_.joinable()) thread_.join();
  CloseReadSide();
}

std::string FifoReader::Bytes() {
  if (thread_.joinable()) thread_.join();
  return bytes_;
}

void FifoReader::CloseReadSide() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void FifoReader::Collect(int polls) {
  bool writer_seen = false;
  for (int slice = 0; slice < polls; ++slice) {
    pollfd ready = {fd_, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) continue;
    char buffer[65536];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      bytes_.append(buffer, static_cast<std::size_t>(got));
      // Only after some bytes does a read of 0 mean that the writer has closed; before that it
      // means that none has come yet.
      writer_seen = true;
    } else if (got == 0 && writer_seen) {
      return;
    } else {
      // No writer yet: poll reports the hang-up of none at once.
      SleepMs(5);
    }
  }
}

}  // namespace tev::testing
