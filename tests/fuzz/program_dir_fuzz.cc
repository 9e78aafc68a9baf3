// Fuzzes GetProgramDir over any environment block: it must give a text
// that ends with a backslash or raise 5, and never read past the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos/memory.h"
#include "platform/dos/psp.h"
#include "platform/dos/registers.h"
#include "platform/error.h"
#include "utility/system.h"

namespace {

constexpr std::uint16_t kPsp = 0x3000;
constexpr std::uint16_t kEnvironment = 0x3100;

// Answers function 62h with the fuzzed PSP; nothing else is called.
class PspOnly : public tev::dos::InterruptHandler {
 public:
  void Interrupt(std::uint8_t, tev::dos::RegistersLong& r, bool) override {
    if (tev::dos::High(r.ax) != 0x62) std::abort();
    r.bx = kPsp;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > tev::dos::kEnvironmentBytes) size = tev::dos::kEnvironmentBytes;
  // Whatever lies past the block is not the block's: fill it so that a
  // walk past the end shows as a wrong result.
  tev::dos::Memory().Store({kEnvironment, 0},
                           std::string(tev::dos::kEnvironmentBytes, 'Z'));
  tev::dos::Memory().Store(
      {kEnvironment, 0},
      std::string(reinterpret_cast<const char*>(data), size));
  tev::dos::ProgramSegmentPrefix(kPsp).SetEnvironmentSegment(kEnvironment);
  PspOnly dos;
  tev::dos::ScopedInterruptHandler installed(dos);
  try {
    const std::string directory = tev::GetProgramDir();
    if (directory.empty() || directory.back() != '\\') std::abort();
    if (directory.size() > tev::dos::kEnvironmentBytes) std::abort();
  } catch (const tev::Error& e) {
    if (e.code() != tev::kErrorIllegalFunctionCall) std::abort();
  }
  return 0;
}
