// The host's port opener: finds a port's entry in the port table, opens the
// host file, device or network printer there and picks the device kind.
#include "platform/ports/host_ports.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/ports/host_device.h"
#include "platform/ports/parallel_port.h"
#include "platform/ports/port_table.h"
#include "platform/ports/serial_port.h"
#include "platform/ports/socket_port.h"

namespace tev {
namespace {

std::string OpenFailureFix(const PortTarget& target, PortName port, int err) {
  struct stat info;
  switch (err) {
    case EACCES:
    case EPERM:
      return PermissionFix(target.location);
    case ENXIO:
      if (stat(target.location.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        return "no program is reading it";
      }
      return {};
    case ENOENT:
      if (target.from_environment) return {};
      return "set " + std::string(PortVariable(port)) +
             " to the printer's device, a file or socket://HOST[:PORT]";
    default:
      return {};
  }
}

class HostPorts : public PortOpener {
 public:
  std::unique_ptr<PortDevice> Open(PortName port) override {
    PortTarget target = FindPortTarget(port);
    if (IsSocketLocation(target.location)) {
      return OpenSocketPort(port, target.location);
    }
    // A reader that goes away shows as EPIPE on the write, not as the end
    // of the program.
    signal(SIGPIPE, SIG_IGN);
    // Non-blocking, so a FIFO without a reader fails at once and no device
    // holds the opening; the writes wait with poll.
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (target.from_environment) flags |= O_CREAT;
    UniqueFd fd(open(target.location.c_str(), flags, 0666));
    if (!fd) {
      int err = errno;
      RaiseHostErrno(kErrorDeviceUnavailable, target.location, err,
                     OpenFailureFix(target, port, err));
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) {
      RaiseHostErrno(kErrorDeviceUnavailable, target.location, errno);
    }
    if (IsPrinterDevice(info)) {
      return OpenParallelDevice(std::move(fd), port, target.location);
    }
    if (S_ISCHR(info.st_mode) && IsSerial(port) && isatty(fd.get()) == 1) {
      return OpenSerialDevice(std::move(fd), port, target.location);
    }
    return std::make_unique<FdPortDevice>(std::move(fd), port, target.location);
  }
};

}  // namespace

HostPortTimeouts& PortTimeouts() {
  static HostPortTimeouts timeouts;
  return timeouts;
}

PortOpener& HostPortOpener() {
  static HostPorts ports;
  return ports;
}

}  // namespace tev
