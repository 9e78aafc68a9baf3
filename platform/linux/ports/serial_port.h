// Serial ports (terminal devices): line settings, modem-line waits, drain.
#ifndef TEV_PLATFORM_LINUX_PORTS_SERIAL_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_SERIAL_PORT_H_

#include <termios.h>

#include <memory>
#include <string>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/host_device.h"

namespace tev {

// Changes `line` to 300 baud, even parity, 7 data bits, 1 stop bit, no
// flow control by the driver, raw input and output.
void SetSerialLine(termios& line);

// Sets an open terminal device to 300 baud, even parity, 7 data bits, 1
// stop bit, raw output, raises DTR and RTS and waits for DSR. A device
// without modem-control lines (a pseudo-terminal) skips the line waits.
std::unique_ptr<PortDevice> OpenSerialDevice(UniqueFd fd, PortId port,
                                             std::string path);

// Takes an open terminal device as a port that passes its bytes unchanged
// (a terminal behind an LPT name): output processing is turned off for the
// run, every other setting stays as it was, and the terminal's own
// settings come back when the port is closed.
std::unique_ptr<PortDevice> OpenRawTerminal(UniqueFd fd, PortId port,
                                            std::string path);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_SERIAL_PORT_H_
