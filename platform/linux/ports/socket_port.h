// Network printers: socket://HOST[:PORT] entries of the port table, raw
// bytes over TCP (AppSocket), with the printer's own state read over SNMP
// before the first byte and after the printer has taken the job.
#ifndef TEV_PLATFORM_LINUX_PORTS_SOCKET_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_SOCKET_PORT_H_

#include <memory>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/ports.h"

namespace tev {

// Connects to the printer at the target through the network helper, which
// reads the printer's state at the same time. A printer that reports no
// paper raises 27, a fault 25, off line 24, before a byte is sent.
// Refused, unresolvable or unreachable raise 68; no answer within the
// connect timeout raises 24.
std::unique_ptr<PortDevice> OpenSocketPort(PortId port,
                                           const PortTarget& target);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_SOCKET_PORT_H_
