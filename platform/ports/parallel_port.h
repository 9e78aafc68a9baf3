// Parallel printer devices (/dev/lp*, /dev/usb/lp*): failed writes mapped
// by the printer's status lines.
#ifndef TEV_PLATFORM_PORTS_PARALLEL_PORT_H_
#define TEV_PLATFORM_PORTS_PARALLEL_PORT_H_

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/ports/host_device.h"

namespace tev {

// True for a character device of the parallel or the USB printer driver.
bool IsPrinterDevice(const struct stat& info);

// The code for a printer status byte as the printer driver reports it:
// paper out 27, error line set 25, not selected (off line) 24, or 0 when
// the status shows no fault.
int PrinterStatusCode(int status);

// Takes an open printer device and asks its driver to fail a write at once
// instead of retrying for ever.
std::unique_ptr<PortDevice> OpenParallelDevice(UniqueFd fd, PortName port,
                                               std::string path);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_PARALLEL_PORT_H_
