// Descriptors, notes and the bounded write loop of the host port devices.
#include "platform/ports/host_device.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/error.h"
#include "platform/ports/host_ports.h"
#include "platform/ports/port_table.h"

namespace tev {

// Holds a port's descriptor and writes bytes to it under a limit on silence, not on total time.
// Write goes to WriteBytes, which offers the bytes to Put until all are taken and waits with poll
// in between. Failures go through FailWrite or FailTimeout, which set failed_ before raising, so
// that a later Close does not raise a second error. The free functions build the texts of those
// errors.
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

long long MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::string HostFailureNote(std::string_view where, std::string_view reason,
                            std::string_view fix) {
  std::string note = "tev: ";
  note.append(where);
  note += ": ";
  note.append(reason);
  if (!fix.empty()) {
    note += "; ";
    note.append(fix);
  }
  return note;
}

std::string DurationText(int ms) {
  // 30000 gives "30 s", 1500 gives "1500 ms".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

void RaiseHostErrno(int code, std::string_view where, int err,
                    std::string_view fix) {
  RaiseHostFailure(code, HostFailureNote(where, std::strerror(err), fix));
}

std::string PermissionFix(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  if (!S_ISCHR(info.st_mode)) return {};
  // The group database is read directly: the static program has no name
  // service of its own to ask.
  std::string group = std::to_string(info.st_gid);
  // A line such as "lp:x:7:ann" has the group's number between its second and third colon. Without
  // a matching line the number itself stays in the advice.
  std::ifstream groups("/etc/group");
  std::string line;
  while (std::getline(groups, line)) {
    std::size_t first = line.find(':');
    std::size_t second = line.find(':', first + 1);
    std::size_t third = line.find(':', second + 1);
    if (third == std::string::npos) continue;
    if (line.substr(second + 1, third - second - 1) == group) {
      group = line.substr(0, first);
      break;
    }
  }
  return "the user must be in the group " + group +
         " that owns the device (usermod -aG " + group +
         " USER, then log in again)";
}

void FdPortDevice::Write(std::string_view bytes) { WriteBytes(bytes); }

void FdPortDevice::Close() {
  // Reset gives the descriptor up even when close fails, so a second Close finds nothing to do and
  // reports no error.
  int err = fd_.Reset();
  if (err != 0 && !failed_) FailWrite(err);
}

ssize_t FdPortDevice::Put(const char* data, std::size_t size) {
  return write(fd_.get(), data, size);
}

int FdPortDevice::WriteFailureCode(int err) {
  if (err == ENODEV || err == ENXIO) return kErrorDeviceUnavailable;
  return RefusedWriteCode(port_);
}

void FdPortDevice::FailWrite(int err) {
  failed_ = true;
  RaiseHostErrno(WriteFailureCode(err), where_, err);
}

void FdPortDevice::FailTimeout(std::string_view what, std::string_view fix) {
  failed_ = true;
  RaiseHostFailure(kErrorDeviceTimeout, HostFailureNote(where_, what, fix));
}

void FdPortDevice::WriteBytes(std::string_view bytes) {
  const int stall_ms = PortTimeouts().stall_ms;
  long long last_progress = MonotonicMs();
  while (!bytes.empty()) {
    ssize_t taken = Put(bytes.data(), bytes.size());
    if (taken > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(taken));
      // Each accepted byte restarts the stall time, so a slow printer may take far longer than
      // stall_ms for the whole text.
      last_progress = MonotonicMs();
      continue;
    }
    if (taken < 0 && errno == EINTR) continue;
    if (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      FailWrite(errno);
    }
    // Reached when the device is busy or took zero bytes; both count as no progress.
    long long left = last_progress + stall_ms - MonotonicMs();
    if (left <= 0) {
      FailTimeout("no byte taken for " + DurationText(stall_ms));
    }
    // Some printer drivers answer poll at once even when busy; the short
    // slice keeps the retry from spinning on them.
    pollfd wait = {fd_.get(), POLLOUT, 0};
    long long started = MonotonicMs();
    // With 5000 ms left the slice is 100 ms, with 40 ms left it is 40, so the limit is not overrun
    // by a whole slice.
    int slice_ms = static_cast<int>(std::min<long long>(left, 100));
    // The result decides only about the pause; errors and hang-ups show on the next Put.
    int ready = poll(&wait, 1, slice_ms);
    if (ready > 0 && MonotonicMs() - started < 2) {
      timespec pause = {0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace tev
