// Ports on a host path: a printer device, a terminal, a FIFO or a file.
#ifndef TEV_PLATFORM_LINUX_PORTS_PATH_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_PATH_PORT_H_

#include <memory>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/ports.h"

namespace tev {

// Opens the path of `target` and holds it for the run. What no printer
// stands behind (a disk, a directory, the system console, a device that is
// neither a printer nor a terminal) raises 68 before a byte is written; a
// missing default device raises 68 and names the port's variable.
std::unique_ptr<PortDevice> OpenPathPort(PortId port, const PortTarget& target);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_PATH_PORT_H_
