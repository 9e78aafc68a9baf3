// The advice a permission error on a port device gets.
#ifndef TEV_PLATFORM_LINUX_PORTS_PERMISSION_ADVICE_H_
#define TEV_PLATFORM_LINUX_PORTS_PERMISSION_ADVICE_H_

#include <string>

#include "platform/ports/ports.h"

namespace tev {

// The fix for a permission error on the device at `path`, opened as
// `port`: the group that owns it when joining that group would help, else
// the device's owner and mode and how a udev rule hands it to the usual
// group (lp, or dialout for a serial port). Empty for anything else.
std::string PermissionFix(const std::string& path, PortId port);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_PERMISSION_ADVICE_H_
