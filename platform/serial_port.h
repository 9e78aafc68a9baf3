// Serial ports (terminal devices): line settings, modem-line waits, drain.
#ifndef TEV_PLATFORM_SERIAL_PORT_H_
#define TEV_PLATFORM_SERIAL_PORT_H_

#include <memory>
#include <string>

#include "platform/host_device.h"

namespace tev {

// Sets an open terminal device to 300 baud, even parity, 7 data bits, 1
// stop bit, raw output, raises DTR and RTS and waits for DSR. A device
// without modem-control lines (a pseudo-terminal) skips the line waits.
std::unique_ptr<PortDevice> OpenSerialDevice(UniqueFd fd, PortName port,
                                             std::string path);

}  // namespace tev

#endif  // TEV_PLATFORM_SERIAL_PORT_H_
