// GetDosVersion over INT 21h function 30h.
#include "utility/dos_version.h"

#include "platform/dos/registers.h"

namespace tev {

float GetDosVersion() {
  dos::Registers registers;
  registers.ax = 0x3000;
  dos::CallInterrupt(dos::kDosInterrupt, registers, registers);
  const int major = registers.ax % 256;
  const int minor = registers.ax / 256;
  // The minor number always counts as hundredths; the sum is carried wider
  // and rounded to single precision once.
  constexpr float kHundred = 100.0f;
  const double version =
      static_cast<double>(major) + static_cast<double>(minor) / kHundred;
  return static_cast<float>(version);
}

}  // namespace tev
