// Account and group names as the host's own files give them, read without
// a name service (the static program has none to ask).
#ifndef TEV_PLATFORM_LINUX_PORTS_ACCOUNT_NAMES_H_
#define TEV_PLATFORM_LINUX_PORTS_ACCOUNT_NAMES_H_

#include <string>

#include "platform/linux/host_layer.h"

namespace tev {

// The name that the colon-separated database at `path` (/etc/passwd,
// /etc/group: the name first, the number third) gives `id`, or the number
// when none does.
std::string IdName(const char* path, unsigned id);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_ACCOUNT_NAMES_H_
