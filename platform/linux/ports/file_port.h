// Regular files as ports: a run whose write fails leaves the file as the
// run found it.
#ifndef TEV_PLATFORM_LINUX_PORTS_FILE_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_FILE_PORT_H_

#include <memory>
#include <string>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/host_device.h"

namespace tev {

// Takes an open regular file, held for the run, and keeps its length: when
// a write fails (a full file system, a file size limit), the file is cut
// back to that length before the failure is raised, so that no part of a
// failed run (a lone ESC) stays for the next run's bytes to follow.
std::unique_ptr<PortDevice> OpenFileDevice(UniqueFd fd, PortId port,
                                           std::string path);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_FILE_PORT_H_
