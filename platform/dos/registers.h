// The register record of a DOS call and the software-interrupt call itself.
#ifndef TEV_PLATFORM_DOS_REGISTERS_H_
#define TEV_PLATFORM_DOS_REGISTERS_H_

#include <cstdint>

#include "platform/seam.h"

namespace tev::dos {

inline constexpr std::uint8_t kDosInterrupt = 0x21;
inline constexpr std::uint16_t kCarryFlag = 0x0001;

// Short form: AX, BX, CX, DX, BP, SI, DI, flags, 16 bits each, in this order.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t bp = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  std::uint16_t flags = 0;
};

// Long form: the short form followed by DS and ES.
struct RegistersLong : Registers {
  std::uint16_t ds = 0;
  std::uint16_t es = 0;
};

static_assert(sizeof(Registers) == 16);
static_assert(sizeof(RegistersLong) == 20);

inline std::uint8_t Low(std::uint16_t word) {
  return static_cast<std::uint8_t>(word & 0xFF);
}
inline std::uint8_t High(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}
inline std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}
inline void SetLow(std::uint16_t& word, std::uint8_t value) {
  word = Word(High(word), value);
}
inline void SetHigh(std::uint16_t& word, std::uint8_t value) {
  word = Word(value, Low(word));
}
inline bool Carry(const Registers& r) { return (r.flags & kCarryFlag) != 0; }

// What performs an interrupt: the host DOS-services layer, or a fake in
// tests. `long_form` tells whether DS and ES came from the caller; for the
// short form they hold the caller's data segment and nothing else.
class InterruptHandler {
 public:
  virtual ~InterruptHandler() = default;
  virtual void Interrupt(std::uint8_t number, RegistersLong& registers,
                         bool long_form) = 0;
};

// Loads the registers from `in`, issues interrupt `number`, and copies the
// registers and the flags back into `out` (which may be `in` itself).
void CallInterrupt(std::uint8_t number, const Registers& in, Registers& out);
void CallInterrupt(std::uint8_t number, const RegistersLong& in,
                   RegistersLong& out);

// Installs `handler` for the lifetime of the object (tests).
using ScopedInterruptHandler = Seam<InterruptHandler>::Scoped;

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_REGISTERS_H_
