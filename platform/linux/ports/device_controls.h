// The controls of a port device beside its bytes: the modem lines, the
// output queue, the printer's status lines and its device ID, reached through
// one seam so that tests can play them from a script.
#ifndef TEV_PLATFORM_LINUX_PORTS_DEVICE_CONTROLS_H_
#define TEV_PLATFORM_LINUX_PORTS_DEVICE_CONTROLS_H_

#include <optional>
#include <string>

#include "platform/linux/host_layer.h"
#include "platform/seam.h"

namespace tev {

// A value read from a device control, or the errno of a read that failed.
struct ControlReading {
  int value = 0;
  int err = 0;
  bool ok() const { return err == 0; }
};

class DeviceControls {
 public:
  virtual ~DeviceControls() = default;
  // The modem lines as TIOCM_* bits; ENOTTY and the like on a device
  // without modem-control lines.
  virtual ControlReading ModemLines(int fd) = 0;
  // Raises the TIOCM_* lines in `lines`; 0 or the errno.
  virtual int RaiseModemLines(int fd, int lines) = 0;
  // The bytes still queued for output.
  virtual ControlReading QueuedOutputBytes(int fd) = 0;
  // Waits until the queued output has left; 0 or the errno.
  virtual int DrainOutput(int fd) = 0;
  // The printer's status lines as the printer drivers give them (the
  // LP_P* bits of linux/lp.h).
  virtual ControlReading PrinterStatus(int fd) = 0;
  // The printer's IEEE 1284 device ID as the USB printer driver gives it
  // (two length bytes first); nothing where the driver has none.
  virtual std::optional<std::string> DeviceId(int /*fd*/) {
    return std::nullopt;
  }
};

// The controls in use: the host's unless a test installed others.
DeviceControls& Controls();

// Installs `controls` for the lifetime of the object (tests).
using ScopedDeviceControls = Seam<DeviceControls>::Scoped;

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_DEVICE_CONTROLS_H_
