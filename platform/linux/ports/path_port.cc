// Ports on a host path: refuses what no printer stands behind, opens the
// host file or device there, holds it for the run and picks the device
// kind.
#include "platform/linux/ports/path_port.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/file_port.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/local_queues.h"
#include "platform/linux/ports/parallel_port.h"
#include "platform/linux/ports/permission_advice.h"
#include "platform/linux/ports/port_holder.h"
#include "platform/linux/ports/serial_port.h"
#include "platform/linux/ports/wait_notice.h"
#include "platform/linux/scoped_alarm.h"
#include "platform/ports/port_location.h"

namespace tev {
namespace {

// True when `path` names an entry of /dev or of a folder below it on the
// same file system (not /dev/shm, which holds files). A device path there
// that names nothing is a device that is not there (a printer unplugged, a
// driver not loaded, a typo), never a file to make: a file made there would
// take the run's bytes and the device's name.
bool InDeviceFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) == nullptr) return false;
  const std::string_view where = resolved;
  if (where != "/dev" && !where.starts_with("/dev/")) return false;
  struct stat devices;
  struct stat info;
  return stat("/dev", &devices) == 0 && stat(resolved, &info) == 0 &&
         info.st_dev == devices.st_dev;
}

std::string OpenFailureFix(const PortTarget& target, PortId port, int err) {
  struct stat info;
  switch (err) {
    case EACCES:
    case EPERM:
      return PermissionFix(target.location, port);
    case ENXIO:
      if (stat(target.location.c_str(), &info) != 0) return {};
      if (S_ISFIFO(info.st_mode)) return "no program is reading it";
      if (S_ISCHR(info.st_mode)) {
        return "no driver stands behind this device node (is the printer "
               "plugged in and its driver loaded?)";
      }
      return {};
    case ENOENT:
      if (target.from_environment) {
        if (std::optional<PortKind> meant = MistypedScheme(target.location)) {
          return "write it as " + std::string(PortKindForm(*meant));
        }
        if (!InDeviceFolder(target.location)) return {};
        return "is the device plugged in and its driver loaded?";
      }
      return "set " + std::string(PortVariable(port)) +
             " to the printer's device, a file, socket://HOST[:PORT] or "
             "ipp://HOST/ipp/print";
    default:
      return {};
  }
}

// The entry of the kernel's device list for a character device.
std::string CharDeviceEntry(const struct stat& info) {
  return SysfsRoot() + "/dev/char/" + std::to_string(major(info.st_rdev)) +
         ":" + std::to_string(minor(info.st_rdev));
}

// The last part of what the symbolic link at `link` points to, or empty.
std::string LastLinkPart(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  const std::string_view text(target, static_cast<std::size_t>(length));
  const std::size_t slash = text.rfind('/');
  return std::string(
      text.substr(slash == std::string_view::npos ? 0 : slash + 1));
}

// A short file of the kernel's, or empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char buffer[512];
  std::string text;
  while (fd) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The kernel's null device (1:3) and full device (1:7): a printer that takes
// every byte and one that refuses every byte, for trying a run.
bool IsNullOrFullDevice(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 &&
         (minor(info.st_rdev) == 3 || minor(info.st_rdev) == 7);
}

// Whether the kernel's device list names the class of a character device
// and that class is not the terminals'. Opening some devices does
// something of its own (a watchdog starts counting, a tape rewinds at
// closing), so such a device is refused before it is opened. Devices the
// list does not name (pseudo-terminals among them) are told apart once open.
bool KnownNotATerminal(const struct stat& info) {
  const std::string subsystem =
      LastLinkPart(CharDeviceEntry(info) + "/subsystem");
  return !subsystem.empty() && subsystem != "tty";
}

// The kernel's name of a character device ("ttyS0"), or empty when the
// device list does not name it.
std::string KernelDeviceName(const struct stat& info) {
  return LastLinkPart(CharDeviceEntry(info));
}

// Whether a character device is a console of the system: the kernel's
// console device itself, or one of the terminals the kernel writes its
// messages to and a login may run on. Such a terminal is never another
// program's line to reset, so it is refused before its settings change.
bool IsSystemConsole(const struct stat& info) {
  const std::string name = KernelDeviceName(info);
  if (name.empty()) return false;
  if (name == "console") return true;
  const std::string active =
      ReadSmallFile(SysfsRoot() + "/class/tty/console/active");
  std::string_view rest = active;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    if (rest.substr(0, end) == name) return true;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

// Why a port's path is refused, or empty when it may be a printer: a
// regular file, a FIFO, a printer device, a terminal, or a socket (whose
// opening fails on its own). Before opening (`terminal` empty) a character
// device is refused only when the kernel names it something else than a
// terminal; once open, `terminal` tells.
std::string_view RefusedKind(const struct stat& info,
                             std::optional<bool> terminal) {
  if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) ||
      S_ISSOCK(info.st_mode)) {
    return {};
  }
  if (S_ISBLK(info.st_mode)) return "is a block device, not a printer";
  if (S_ISDIR(info.st_mode)) return "is a directory, not a printer";
  if (!S_ISCHR(info.st_mode)) return "is neither a file nor a device";
  if (IsPrinterDevice(info) || IsNullOrFullDevice(info)) return {};
  if (IsSystemConsole(info)) return "is the system console, not a printer";
  if (terminal ? *terminal : !KnownNotATerminal(info)) return {};
  return "is a device that is neither a printer nor a terminal";
}

void RefuseKind(const std::string& where, const struct stat& info,
                std::optional<bool> terminal) {
  std::string_view refused = RefusedKind(info, terminal);
  if (!refused.empty()) {
    RaiseHostFailure(kErrorDeviceUnavailable, HostFailureNote(where, refused));
  }
}

// "held by process 1234 (usb), CUPS's usb backend", or "held by another
// program" when the holder is not to be seen.
std::string HeldBy(const std::optional<PortHolder>& holder) {
  return holder ? "held by " + HolderText(*holder) : "held by another program";
}

[[noreturn]] void RaiseHeldPort(const std::string& where, PortId port,
                                int waited_ms,
                                const std::optional<PortHolder>& holder) {
  const std::string waited = " (waited " + DurationText(waited_ms) + ")";
  if (!holder) {
    RaiseHostFailure(
        kErrorDeviceTimeout,
        HostFailureNote(where, "another program holds the port" + waited));
  }
  RaiseHostFailure(kErrorDeviceTimeout,
                   HostFailureNote(where, HeldBy(holder) + waited,
                                   QueueRouteAdvice(*holder, port)));
}

// Waits a moment before the next try at a device that another program has
// open; the pauses grow so a long hold costs little, and stay short so the
// next run moves on soon after the device is closed.
void PauseBeforeRetry(int& pause_ms, long long deadline) {
  long long left = deadline - MonotonicMs();
  SleepMs(std::min<long long>(pause_ms, left));
  pause_ms = std::min(pause_ms * 2, 20);
}

// Opens the port's path. A device that only one program may have open at a
// time (the printer drivers) answers EBUSY while another run has it; that is
// waited for, at most the stall timeout. When `spooler` is given and the
// holder is a spooler's backend, which keeps the device for as long as
// its queue lives, there is nothing to wait for: the opening fails with
// EBUSY at once and `spooler` names the holder.
UniqueFd OpenPortPath(const std::string& path, PortId port, int flags,
                      std::optional<PortHolder>* spooler) {
  const int stall_ms = PortTimeouts().stall_ms;
  // Counted from the first refusal: an opening that succeeds at once does
  // not read the clock.
  long long deadline = -1;
  int pause_ms = 1;
  std::optional<PortHolder> holder;
  WaitNotice notice(stall_ms);
  for (;;) {
    UniqueFd fd(open(path.c_str(), flags, 0666));
    if (fd || (errno != EBUSY && errno != EINTR)) return fd;
    if (errno == EBUSY) {
      if (deadline < 0) {
        deadline = MonotonicMs() + stall_ms;
        notice.Start();
        struct stat info;
        if (stat(path.c_str(), &info) == 0) holder = FindOpenHolder(info);
        if (spooler != nullptr && holder && holder->cups_backend) {
          *spooler = holder;
          errno = EBUSY;
          return fd;
        }
      }
      notice.Waited(MonotonicMs() - notice.started_ms(),
                    [&] { return path + " is " + HeldBy(holder); });
      if (MonotonicMs() >= deadline) {
        RaiseHeldPort(path, port, stall_ms, holder);
      }
      PauseBeforeRetry(pause_ms, deadline);
    }
  }
}

void WakeFromLockWait(int) {}

// Takes the port for this run alone, so that the command lines of two runs
// never mix: an exclusive lock on the open descriptor, held until it is
// closed. Another run's lock is waited for, at most the stall timeout. The
// wait blocks in the kernel, so the port passes to the next run the moment
// it is free; a repeating alarm breaks it off to look at the clock (a
// single alarm could come before the wait begins and leave it without end).
// A file system without locks leaves the port unlocked rather than unusable.
void HoldPort(int fd, const std::string& where, PortId port) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
  const int stall_ms = PortTimeouts().stall_ms;
  WaitNotice notice(stall_ms);
  notice.Start();
  const long long deadline = notice.started_ms() + stall_ms;
  // Looked for once: the holder keeps its lock until it is done.
  std::optional<PortHolder> holder;
  struct stat info;
  if (fstat(fd, &info) == 0) holder = FindLockHolder(info);
  int result;
  int err = 0;
  {
    const int tick_ms = std::clamp(stall_ms, 1, 100);
    ScopedAlarm ticks(WakeFromLockWait, tick_ms, tick_ms);
    while ((result = flock(fd, LOCK_EX)) != 0) {
      err = errno;
      if (err != EINTR || MonotonicMs() >= deadline) break;
      notice.Waited(MonotonicMs() - notice.started_ms(),
                    [&] { return where + " is " + HeldBy(holder); });
    }
  }
  if (result != 0 && err == EINTR) {
    RaiseHeldPort(where, port, stall_ms, holder);
  }
}

// The default printer port, "LPT1" or LPT1:, left to its default device:
// where that device is not there, or a spooler holds it, the local CUPS
// queue of the printer may stand in.
bool MayPrintThroughCups(PortId port, const PortTarget& target) {
  return !target.from_environment &&
         (port == PortId::kPrinterDevice || port == PortId::kLpt1);
}

}  // namespace

std::unique_ptr<PortDevice> OpenPathPort(PortId port,
                                         const PortTarget& target) {
  // A disk, a directory or a device known to be no terminal is refused
  // before it is opened at all.
  struct stat info;
  const bool exists = stat(target.location.c_str(), &info) == 0;
  const bool through_cups = MayPrintThroughCups(port, target);
  if (!exists && errno == ENOENT && through_cups) {
    return OpenLocalPrinterQueue(port,
                                 "neither /dev/lp0 nor /dev/usb/lp0 exists");
  }
  if (exists) RefuseKind(target.location, info, std::nullopt);
  IgnoreBrokenPipe();
  IgnoreFileSizeSignal();
  // Non-blocking, so a FIFO without a reader fails at once and no device
  // holds the opening; the writes wait with poll.
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (target.from_environment && (exists || !InDeviceFolder(target.location))) {
    flags |= O_CREAT;
  }
  std::optional<PortHolder> spooler;
  UniqueFd fd = OpenPortPath(target.location, port, flags,
                             through_cups ? &spooler : nullptr);
  if (spooler) {
    return OpenLocalPrinterQueue(
        port, target.location + " is held by " + HolderText(*spooler));
  }
  if (!fd) {
    int err = errno;
    RaiseHostErrno(kErrorDeviceUnavailable, target.location, err,
                   OpenFailureFix(target, port, err));
  }
  if (fstat(fd.get(), &info) != 0) {
    RaiseHostErrno(kErrorDeviceUnavailable, target.location, errno);
  }
  // Checked again on what was opened: the path may have changed since.
  // Only a character device can be a terminal.
  const bool terminal = S_ISCHR(info.st_mode) && isatty(fd.get()) == 1;
  RefuseKind(target.location, info, terminal);
  HoldPort(fd.get(), target.location, port);
  if (IsPrinterDevice(info)) {
    return OpenParallelDevice(std::move(fd), port, target.location);
  }
  // Its length is read once the port is held: a run before may have been
  // appending until then.
  if (S_ISREG(info.st_mode)) {
    return OpenFileDevice(std::move(fd), port, target.location);
  }
  if (terminal) {
    return IsSerial(port)
               ? OpenSerialDevice(std::move(fd), port, target.location)
               : OpenRawTerminal(std::move(fd), port, target.location);
  }
  return std::make_unique<FdPortDevice>(std::move(fd), port, target.location);
}

}  // namespace tev
