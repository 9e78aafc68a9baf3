// Descriptors, notes and the bounded write loop of the host port devices.
#include "platform/linux/ports/host_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/port_table.h"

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
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

void RaiseHostErrno(int code, std::string_view where, int err,
                    std::string_view fix) {
  RaiseHostFailure(code, HostFailureNote(where, std::strerror(err), fix));
}

namespace {

// The name that the colon-separated database at `path` (/etc/passwd,
// /etc/group: the name first, the number third) gives `id`, or the number
// when none does. The file is read directly with system calls: the static
// program has no name service to ask, and the C++ streams would bring their
// locale machinery into every start of the program.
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

bool InGroup(gid_t group) {
  if (getegid() == group) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count,
                                group) != groups.begin() + count;
}

// "0600" for the permission bits of `mode`.
std::string ModeText(mode_t mode) {
  std::string text = "0000";
  unsigned bits = mode & 07777;
  for (int digit = 3; digit >= 0; --digit, bits >>= 3) {
    text[static_cast<std::size_t>(digit)] = static_cast<char>('0' + (bits & 7));
  }
  return text;
}

}  // namespace

std::string PermissionFix(const std::string& path, PortName port) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  if (!S_ISCHR(info.st_mode)) return {};
  const std::string group = IdName("/etc/group", info.st_gid);
  // Joining the device's group helps only when that group may write to it
  // and the user is not in it yet; the superuser's group is never the way.
  if (info.st_gid != 0 && (info.st_mode & S_IWGRP) != 0 &&
      !InGroup(info.st_gid)) {
    return "the user must be in the group " + group +
           " that owns the device (usermod -aG " + group +
           " USER, then log in again)";
  }
  const std::string usual = IsSerial(port) ? "dialout" : "lp";
  return "owned by " + IdName("/etc/passwd", info.st_uid) + ":" + group +
         ", mode " + ModeText(info.st_mode) + "; a udev rule with GROUP=\"" +
         usual + "\", MODE=\"0660\" gives it to the group " + usual +
         " (then usermod -aG " + usual + " USER, and log in again)";
}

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
      timespec pause = {0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace tev
