// The Linux DOS services: INT 21h over POSIX. The codes and the register
// helpers are the DOS side's (platform/dos/dos_errors.h); the DOS error of
// a failed host call is here.
#ifndef TEV_PLATFORM_LINUX_DOS_HOST_DOS_H_
#define TEV_PLATFORM_LINUX_DOS_HOST_DOS_H_

#include <cerrno>
#include <cstdint>

#include "platform/dos/dos_errors.h"
#include "platform/dos/registers.h"
#include "platform/linux/host_layer.h"

namespace tev::dos {

// The DOS error for a host call that failed with `error`: 5 (access
// denied) where the host refused access, as to a directory the user may
// not enter or read; 4 (too many open files) where the process or the
// system had no descriptor left; else `otherwise`.
inline std::uint16_t DosErrorOfHost(int error, std::uint16_t otherwise) {
  if (error == EACCES || error == EPERM) return kDosAccessDenied;
  if (error == EMFILE || error == ENFILE) return kDosTooManyOpenFiles;
  return otherwise;
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_HOST_DOS_H_
