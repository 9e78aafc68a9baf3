// Who holds a port that another program has: the process that has the
// device open, or that holds the lock on it, found in /proc.
#ifndef TEV_PLATFORM_LINUX_PORTS_PORT_HOLDER_H_
#define TEV_PLATFORM_LINUX_PORTS_PORT_HOLDER_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/linux/host_layer.h"
#include "platform/ports/ports.h"

namespace tev {

struct PortHolder {
  pid_t pid = 0;
  std::string program;        // the process's name, as /proc shows it
  bool cups_backend = false;  // a backend that cupsd runs for a queue
  std::string queue;          // that backend's queue, when it can be read
};

// A process other than this one with the file or device `info` open
// (a device by its device number, anything else by its inode). Processes
// whose descriptors the user may not see are passed over.
std::optional<PortHolder> FindOpenHolder(const struct stat& info);

// The process that holds a lock on the file `info` (flock or a POSIX
// lock), as /proc/locks names it; when the process that took the lock has
// ended and a child of it holds the descriptor, that child.
std::optional<PortHolder> FindLockHolder(const struct stat& info);

// "process 1234 (usb), CUPS's usb backend", or "process 1234 (tev)".
std::string HolderText(const PortHolder& holder);

// The advice for a port held by a CUPS backend: print through its queue,
// with the line of `port`'s variable that does it. Empty for another
// holder.
std::string QueueRouteAdvice(const PortHolder& holder, PortId port);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_PORT_HOLDER_H_
