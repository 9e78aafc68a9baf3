// The DOS error codes that the DOS services answer with, the last one of
// them (which function 59h reports), and the register helpers every
// handler answers through: carry clear, or carry set with the code in AX.
#ifndef TEV_PLATFORM_DOS_DOS_ERRORS_H_
#define TEV_PLATFORM_DOS_DOS_ERRORS_H_

#include <cstdint>

#include "platform/dos/registers.h"

namespace tev::dos {

// The version of DOS the services answer to function 30h: 5.00.
inline constexpr std::uint8_t kHostDosMajor = 5;
inline constexpr std::uint8_t kHostDosMinor = 0;

inline constexpr std::uint16_t kDosInvalidFunction = 0x01;
inline constexpr std::uint16_t kDosFileNotFound = 0x02;
inline constexpr std::uint16_t kDosPathNotFound = 0x03;
inline constexpr std::uint16_t kDosTooManyOpenFiles = 0x04;
inline constexpr std::uint16_t kDosAccessDenied = 0x05;
inline constexpr std::uint16_t kDosInvalidHandle = 0x06;
inline constexpr std::uint16_t kDosInvalidDrive = 0x0F;
inline constexpr std::uint16_t kDosNoMoreFiles = 0x12;

// The code of the last call that failed, or 0 before any did; function
// 59h answers it.
std::uint16_t& LastDosError();

inline void Succeed(RegistersLong& r) { r.flags &= ~kCarryFlag; }
inline void Fail(RegistersLong& r, std::uint16_t dos_error) {
  r.ax = dos_error;
  r.flags |= kCarryFlag;
  LastDosError() = dos_error;
}

// What DOS answers for a function it does not perform.
inline void FailUnsupported(RegistersLong& r) { Fail(r, kDosInvalidFunction); }

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_ERRORS_H_
