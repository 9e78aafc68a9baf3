// The host DOS-services layer: performs INT 21h over POSIX.
#ifndef TEV_PLATFORM_LINUX_DOS_HOST_DOS_H_
#define TEV_PLATFORM_LINUX_DOS_HOST_DOS_H_

#include <cerrno>
#include <cstdint>

#include "platform/dos/registers.h"
#include "platform/linux/host_layer.h"

namespace tev::dos {

// The version of DOS this layer answers to function 30h: 5.00.
inline constexpr std::uint8_t kHostDosMajor = 5;
inline constexpr std::uint8_t kHostDosMinor = 0;

// DOS error codes as the layer returns them in AX with the carry flag set.
inline constexpr std::uint16_t kDosInvalidFunction = 0x01;
inline constexpr std::uint16_t kDosFileNotFound = 0x02;
inline constexpr std::uint16_t kDosPathNotFound = 0x03;
inline constexpr std::uint16_t kDosTooManyOpenFiles = 0x04;
inline constexpr std::uint16_t kDosAccessDenied = 0x05;
inline constexpr std::uint16_t kDosInvalidHandle = 0x06;
inline constexpr std::uint16_t kDosInvalidDrive = 0x0F;
inline constexpr std::uint16_t kDosNoMoreFiles = 0x12;

// The DOS error for a host call that failed with `error`: 5 (access
// denied) where the host refused access, as to a directory the user may
// not enter or read; 4 (too many open files) where the process or the
// system had no descriptor left; else `otherwise`.
inline std::uint16_t DosErrorOfHost(int error, std::uint16_t otherwise) {
  if (error == EACCES || error == EPERM) return kDosAccessDenied;
  if (error == EMFILE || error == ENFILE) return kDosTooManyOpenFiles;
  return otherwise;
}

// The code of the last call that failed, or 0 before any did; function
// 59h answers it.
std::uint16_t& LastDosError();

// Register helpers for the function handlers.
inline void Succeed(RegistersLong& r) { r.flags &= ~kCarryFlag; }
inline void Fail(RegistersLong& r, std::uint16_t dos_error) {
  r.ax = dos_error;
  r.flags |= kCarryFlag;
  LastDosError() = dos_error;
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_HOST_DOS_H_
