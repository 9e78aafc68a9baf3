// The host's port opener: finds a port's entry in the port table and opens
// it as its kind says, through the table of kinds.
#include "platform/linux/ports/host_ports.h"

#include <array>
#include <memory>

#include "platform/linux/ports/dnssd_port.h"
#include "platform/linux/ports/ipp_port.h"
#include "platform/linux/ports/lpd_port.h"
#include "platform/linux/ports/path_port.h"
#include "platform/linux/ports/port_table.h"
#include "platform/linux/ports/socket_port.h"
#include "platform/ports/port_location.h"

namespace tev {
namespace {

// Each kind of port value and what opens it. A new kind is a row here, a
// scheme in the location parser, and the kind's own file.
struct PortKindRow {
  PortKind kind;
  std::unique_ptr<PortDevice> (*open)(PortId port, const PortTarget& target);
};

constexpr std::array<PortKindRow, 5> kPortKinds = {{
    {PortKind::kPath, OpenPathPort},
    {PortKind::kSocket, OpenSocketPort},
    {PortKind::kIpp, OpenIppPort},
    {PortKind::kLpd, OpenLpdPort},
    {PortKind::kDnssd, OpenDnssdPort},
}};

class HostPorts : public PortOpener {
 public:
  std::unique_ptr<PortDevice> Open(PortId port) override {
    const PortTarget target = FindPortTarget(port);
    for (const PortKindRow& row : kPortKinds) {
      if (row.kind == target.parsed.kind) return row.open(port, target);
    }
    return OpenPathPort(port, target);
  }
};

}  // namespace

HostPortTimeouts& PortTimeouts() {
  static HostPortTimeouts timeouts;
  return timeouts;
}

std::string& SysfsRoot() {
  static std::string root = "/sys";
  return root;
}

PortOpener& HostPortOpener() {
  static HostPorts ports;
  return ports;
}

}  // namespace tev
