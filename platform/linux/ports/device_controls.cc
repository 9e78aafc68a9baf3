// The host's device controls: terminal and printer ioctls.
#include "platform/linux/ports/device_controls.h"

#include <errno.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <optional>
#include <string>

namespace tev {
namespace {

ControlReading ReadControl(int fd, unsigned long request) {
  int value = 0;
  if (ioctl(fd, request, &value) != 0) return {0, errno};
  return {value, 0};
}

class HostControls : public DeviceControls {
 public:
  ControlReading ModemLines(int fd) override {
    return ReadControl(fd, TIOCMGET);
  }
  int RaiseModemLines(int fd, int lines) override {
    return ioctl(fd, TIOCMBIS, &lines) == 0 ? 0 : errno;
  }
  ControlReading QueuedOutputBytes(int fd) override {
    return ReadControl(fd, TIOCOUTQ);
  }
  int DrainOutput(int fd) override {
    while (tcdrain(fd) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }
  ControlReading PrinterStatus(int fd) override {
    return ReadControl(fd, LPGETSTATUS);
  }
  std::optional<std::string> DeviceId(int fd) override {
    // usblp's request, its buffer's size in the request number; the lp
    // driver refuses it. The ID's own length bytes say how much it fills.
    char id[1024] = {};
    const unsigned long request = _IOC(_IOC_READ, 'P', 1, sizeof id);
    if (ioctl(fd, request, id) < 0) return std::nullopt;
    return std::string(id, sizeof id);
  }
};

DeviceControls& HostDeviceControls() {
  static HostControls host;
  return host;
}

}  // namespace

DeviceControls& Controls() {
  return Seam<DeviceControls>::Or(HostDeviceControls);
}

}  // namespace tev
