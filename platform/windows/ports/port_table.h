// The Windows host's port table: what each port name reaches, and the
// opener that follows it.
#ifndef TEV_PLATFORM_WINDOWS_PORTS_PORT_TABLE_H_
#define TEV_PLATFORM_WINDOWS_PORTS_PORT_TABLE_H_

#include <string>

#include "platform/ports/ports.h"
#include "platform/windows/host_layer.h"

namespace tev::win {

// Where a port goes: its variable (TEV_LPT1 for "LPT1" and LPT1:, TEV_LPT2,
// TEV_LPT3, TEV_COM1 ... TEV_COM4) when set and not empty, else the device
// of its name, \\.\LPT1 ... \\.\COM4 (Windows follows a `net use LPT1:`
// redirect there itself).
struct Win32PortTarget {
  std::wstring location;
  bool from_environment = false;
};
Win32PortTarget FindPortTarget(PortId port);

// The opener behind Ports() when no test installed another.
PortOpener& WindowsPortOpener();

}  // namespace tev::win

#endif  // TEV_PLATFORM_WINDOWS_PORTS_PORT_TABLE_H_
