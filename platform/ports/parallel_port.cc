// Parallel and USB printer devices.
#include "platform/ports/parallel_port.h"

#include <errno.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <cstring>

#include "platform/error.h"
#include "platform/ports/device_controls.h"
#include "platform/ports/host_ports.h"

namespace tev {
namespace {

constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbMajor = 180;
constexpr unsigned kUsbPrinterMinors = 16;

bool DeviceGone(int err) { return err == ENODEV || err == ENXIO; }

class ParallelDevice : public FdPortDevice {
 public:
  ParallelDevice(UniqueFd fd, PortName port, std::string path)
      : FdPortDevice(std::move(fd), port, std::move(path)),
        watch_(PortTimeouts().fault_hold_ms, PortTimeouts().off_line_hold_ms) {}

 protected:
  // The USB printer driver does not refuse a write while the printer is
  // out of paper or off line, it only stops taking bytes; so a printer
  // that has taken nothing for a while is asked why.
  void Stalled(long long stalled_ms) override {
    const HostPortTimeouts& timeouts = PortTimeouts();
    if (stalled_ms < timeouts.status_after_ms) return;
    if (last_reading_ms_ >= 0 &&
        stalled_ms - last_reading_ms_ < timeouts.status_every_ms) {
      return;
    }
    last_reading_ms_ = stalled_ms;
    ControlReading status = Controls().PrinterStatus(fd());
    if (!status.ok()) {
      // A status that cannot be read leaves the judgement to the stall
      // bound; a device that has gone ends the run.
      if (DeviceGone(status.err)) FdPortDevice::FailWrite(status.err);
      return;
    }
    if (int code = watch_.Reading(status.value, stalled_ms); code != 0) {
      Fail(code, PrinterStateName(code));
    }
  }

  void Took() override {
    watch_.Took();
    last_reading_ms_ = -1;
  }

  [[noreturn]] void FailWrite(int err) override {
    if (!DeviceGone(err)) {
      ControlReading status = Controls().PrinterStatus(fd());
      if (!status.ok() && DeviceGone(status.err)) {
        Fail(kErrorDeviceUnavailable, std::strerror(err));
      }
      if (status.ok()) {
        if (int code = PrinterStatusCode(status.value); code != 0) {
          Fail(code, PrinterStateName(code));
        }
      }
    }
    FdPortDevice::FailWrite(err);
  }

 private:
  PrinterStallWatch watch_;
  long long last_reading_ms_ = -1;
};

}  // namespace

bool IsPrinterDevice(const struct stat& info) {
  if (!S_ISCHR(info.st_mode)) return false;
  unsigned device_major = major(info.st_rdev);
  return device_major == kParallelPrinterMajor ||
         (device_major == kUsbMajor && minor(info.st_rdev) < kUsbPrinterMinors);
}

int PrinterStatusCode(int status) {
  if (status & LP_POUTPA) return kErrorOutOfPaper;
  if (!(status & LP_PERRORP)) return kErrorDeviceFault;
  if (!(status & LP_PSELECD)) return kErrorDeviceTimeout;
  return 0;
}

std::string_view PrinterStateName(int code) {
  switch (code) {
    case kErrorOutOfPaper:
      return "out of paper";
    case kErrorDeviceFault:
      return "printer error";
    case kErrorDeviceTimeout:
      return "off line";
    default:
      return "ready";
  }
}

int PrinterStallWatch::Reading(int status, long long stalled_ms) {
  if (status & LP_PSELECD) selected_unreliable_ = false;
  int fault = PrinterStatusCode(status);
  said_off_line_ = fault == kErrorDeviceTimeout;
  if (said_off_line_ && selected_unreliable_) fault = 0;
  if (fault != fault_) {
    fault_ = fault;
    fault_since_ms_ = stalled_ms;
  }
  if (fault == 0) return 0;
  int hold_ms =
      fault == kErrorDeviceTimeout ? off_line_hold_ms_ : fault_hold_ms_;
  return stalled_ms - fault_since_ms_ >= hold_ms ? fault : 0;
}

void PrinterStallWatch::Took() {
  if (said_off_line_) selected_unreliable_ = true;
  said_off_line_ = false;
  fault_ = 0;
}

std::unique_ptr<PortDevice> OpenParallelDevice(UniqueFd fd, PortName port,
                                               std::string path) {
  // The USB printer driver has no such switch and fails at once anyway.
  ioctl(fd.get(), LPABORT, 1);
  return std::make_unique<ParallelDevice>(std::move(fd), port, std::move(path));
}

}  // namespace tev
