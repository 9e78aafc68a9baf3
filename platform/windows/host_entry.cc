// What the neutral layers ask of the Windows host by name: the port opener
// behind the port channel.
#include "platform/host.h"
#include "platform/ports/ports.h"
#include "platform/windows/ports/port_table.h"

namespace tev {

PortOpener& HostPortOpener() { return win::WindowsPortOpener(); }

}  // namespace tev
