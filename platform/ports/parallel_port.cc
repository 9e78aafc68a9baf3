// Parallel printer devices.
#include "platform/ports/parallel_port.h"

#include <errno.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include "platform/error.h"
#include "platform/ports/port_table.h"

namespace tev {
namespace {

constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbMajor = 180;
constexpr unsigned kUsbPrinterMinors = 16;

class ParallelDevice : public FdPortDevice {
 public:
  using FdPortDevice::FdPortDevice;

 protected:
  int WriteFailureCode(int err) override {
    if (err == ENODEV || err == ENXIO) return kErrorDeviceUnavailable;
    int status = 0;
    if (ioctl(fd(), LPGETSTATUS, &status) != 0) {
      return errno == ENODEV ? kErrorDeviceUnavailable
                             : RefusedWriteCode(port());
    }
    int code = PrinterStatusCode(status);
    return code != 0 ? code : RefusedWriteCode(port());
  }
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

std::unique_ptr<PortDevice> OpenParallelDevice(UniqueFd fd, PortName port,
                                               std::string path) {
  // The USB printer driver has no such switch and fails at once anyway.
  ioctl(fd.get(), LPABORT, 1);
  return std::make_unique<ParallelDevice>(std::move(fd), port, std::move(path));
}

}  // namespace tev
