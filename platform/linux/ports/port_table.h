// The host's stand-in for the machine's port tables: which host device,
// file or network printer each port name reaches.
#ifndef TEV_PLATFORM_LINUX_PORTS_PORT_TABLE_H_
#define TEV_PLATFORM_LINUX_PORTS_PORT_TABLE_H_

#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/ports/port_location.h"
#include "platform/ports/ports.h"

namespace tev {

// Where a port goes: a path, or a network printer's URI.
struct PortTarget {
  std::string location;
  // True when the port's variable set it; such a path that does not exist
  // is created as a regular file, a default device path is not.
  bool from_environment = false;
  // `location` parsed once, into its kind.
  PortLocation parsed;
};

// The variable that replaces a port's default: TEV_LPT1 for "LPT1" and
// LPT1:, TEV_LPT2, TEV_LPT3, TEV_COM1 ... TEV_COM4.
std::string_view PortVariable(PortId port);

// The host device a port reaches when its variable is not set: /dev/lp0
// (or /dev/usb/lp0 when only that exists) for LPT1, /dev/lp1, /dev/lp2,
// /dev/ttyS0 ... /dev/ttyS3.
std::string DefaultPortPath(PortId port);

// The port's entry: its variable when set and not empty, else the default.
PortTarget FindPortTarget(PortId port);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_PORT_TABLE_H_
