// IPP printers: ipp:// and ipps:// entries of the port table. The run's
// bytes go to the printer as one Print-Job through the helper program
// tev-ipp, which alone links libcups, so that tev stays a static program.
#ifndef TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/ports.h"

namespace tev {

// The code an outcome word raises on `port` (0 for a completed job, the
// port's refused-write code for a refused one); nothing for another word.
std::optional<int> IppOutcomeCode(std::string_view outcome, PortId port);

// The helper's environment, NAME=value: HOME, and for a helper that talks
// to the local CUPS server (`local_cups`) also CUPS_SERVER and
// CUPS_ENCRYPTION, when set.
std::vector<std::string> IppHelperEnvironment(bool local_cups);

// The IPP helper, ready to run, for a port at `where`; raises 68 when it
// cannot run.
std::string FindIppHelper(std::string_view where);

// Prints through the queue `queue` of the local CUPS server, as an
// ipp:// port does through a printer; the notes name the queue's address.
// A missing helper raises 68.
std::unique_ptr<PortDevice> OpenCupsQueuePort(PortId port,
                                              const std::string& queue);

// Checks the address and the helper; the bytes written collect until the
// closing sends them. A malformed address or a missing helper raises 68.
std::unique_ptr<PortDevice> OpenIppPort(PortId port, const PortTarget& target);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_
