// IPP printers: ipp:// and ipps:// entries of the port table. The run's
// bytes go to the printer as one Print-Job through the helper program
// tev-ipp, which alone links libcups, so that tev stays a static program.
#ifndef TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_

#include <memory>
#include <optional>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/ports.h"

namespace tev {

// The code an outcome word raises on `port` (0 for a completed job, the
// port's refused-write code for a refused one); nothing for another word.
std::optional<int> IppOutcomeCode(std::string_view outcome, PortId port);

// Checks the address and the helper; the bytes written collect until the
// closing sends them. A malformed address or a missing helper raises 68.
std::unique_ptr<PortDevice> OpenIppPort(PortId port, const PortTarget& target);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_
