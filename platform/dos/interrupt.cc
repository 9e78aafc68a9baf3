// CallInterrupt: routes a register record to the installed handler.
#include "platform/dos/dos_services.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"

namespace tev::dos {
namespace {
// Both overloads run the interrupt on a local copy of the registers, which the handler changes in
// place, and copy it to the output afterwards.
InterruptHandler& Handler() { return Seam<InterruptHandler>::Or(HostDos); }
}  // namespace

void CallInterrupt(std::uint8_t number, const Registers& in, Registers& out) {
  RegistersLong registers;
  static_cast<Registers&>(registers) = in;
  // The short form carries no DS or ES, so both get the segment where ScratchBlock places its
  // bytes.
  registers.ds = kLibraryDataSegment;
  registers.es = kLibraryDataSegment;
  Handler().Interrupt(number, registers, false);
  out = registers;
}

void CallInterrupt(std::uint8_t number, const RegistersLong& in,
                   RegistersLong& out) {
  RegistersLong registers = in;
  Handler().Interrupt(number, registers, true);
  out = registers;
}

}  // namespace tev::dos
