// Descriptors, notes and the bounded write loop of the host port devices.
#include "platform/linux/ports/host_device.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/port_table.h"

namespace tev {

std::string DurationText(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

FdPortDevice::FdPortDevice(UniqueFd fd, PortId port, std::string where)
    : fd_(std::move(fd)),
      port_(port),
      where_(std::move(where)),
      stall_notice_(PortTimeouts().stall_ms) {}

void FdPortDevice::Write(std::string_view bytes) { WriteBytes(bytes); }

void FdPortDevice::Close() {
  int err = fd_.Reset();
  if (err != 0 && !failed_) FailWrite(err);
}

ssize_t FdPortDevice::Put(const char* data, std::size_t size) {
  return write(fd_.get(), data, size);
}

void FdPortDevice::Stalled(long long) {}

void FdPortDevice::Took() {}

void FdPortDevice::FailWrite(int err) {
  int code = err == ENODEV || err == ENXIO ? kErrorDeviceUnavailable
                                           : RefusedWriteCode(port_);
  Fail(code, std::strerror(err));
}

void FdPortDevice::Fail(int code, std::string_view what, std::string_view fix) {
  failed_ = true;
  RaiseHostFailure(code, HostFailureNote(where_, what, fix));
}

void FdPortDevice::FailTimeout(std::string_view what, std::string_view fix) {
  Fail(kErrorDeviceTimeout, what, fix);
}

void FdPortDevice::WriteBytes(std::string_view bytes) {
  const int stall_ms = PortTimeouts().stall_ms;
  // The clock is read once a write has to wait, so the stall counts from
  // the first refusal after the last byte taken; a device that takes every
  // byte at once (a file, a printer with room) never needs it.
  long long last_progress = -1;
  while (!bytes.empty()) {
    ssize_t taken = Put(bytes.data(), bytes.size());
    if (taken > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      last_progress = -1;
      Took();
      continue;
    }
    if (taken < 0 && errno == EINTR) continue;
    if (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      FailWrite(errno);
    }
    if (last_progress < 0) last_progress = MonotonicMs();
    Stalled(MonotonicMs() - last_progress);
    stall_notice_.Waited(MonotonicMs() - last_progress,
                         [&] { return where_ + " takes no byte"; });
    long long left = last_progress + stall_ms - MonotonicMs();
    if (left <= 0) {
      FailTimeout("no byte taken for " + DurationText(stall_ms));
    }
    // Some printer drivers answer poll at once even when busy; the short
    // slice keeps the retry from spinning on them.
    pollfd wait = {fd_.get(), POLLOUT, 0};
    long long started = MonotonicMs();
    int slice_ms = static_cast<int>(std::min<long long>(left, 100));
    int ready = poll(&wait, 1, slice_ms);
    if (ready > 0 && MonotonicMs() - started < 2) {
      SleepMs(5);
    }
  }
}

}  // namespace tev
