// The dispatcher of the DOS services, and the functions every host answers
// alike.
#include "platform/dos/dos_services.h"

#include <stdexcept>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/transfer_area.h"
#include "platform/host.h"

namespace tev::dos {
namespace {

using Handler = void (*)(RegistersLong&);

// The functions the services perform, by the number in AH.
constexpr std::pair<std::uint8_t, Handler> kHandlers[] = {
    {0x0A, HandleBufferedInput},
    {0x0E, HandleSelectDrive},
    {0x19, HandleGetCurrentDrive},
    {0x1A, HandleSetDta},
    {0x1C, HandleDriveAlloc},
    {0x2E, HandleSetVerify},
    {0x2F, HandleGetDta},
    {0x30, HandleGetVersion},
    {0x36, HandleFreeSpace},
    {0x3B, HandleChangeDir},
    {0x40, HandleWrite},
    {0x43, HandleFileAttributes},
    {0x47, HandleGetCurrentDir},
    {0x4E, HandleFindFirst},
    {0x4F, HandleFindNext},
    {0x54, HandleGetVerify},
    {0x59, HandleGetExtendedError},
    {0x62, HandleGetPsp},
};

Handler HandlerOf(std::uint8_t function) {
  for (const auto& [number, handler] : kHandlers) {
    if (number == function) return handler;
  }
  return FailUnsupported;
}

class DosServices : public InterruptHandler {
 public:
  void Interrupt(std::uint8_t number, RegistersLong& r, bool) override {
    // A caller's address whose data would run past what FFFF:FFFF reaches
    // is refused as an access DOS cannot make, whatever the function.
    try {
      Dispatch(number, r);
    } catch (const std::out_of_range&) {
      Fail(r, kDosAccessDenied);
    }
  }

 private:
  static void Dispatch(std::uint8_t number, RegistersLong& r) {
    if (number != kDosInterrupt) {
      FailUnsupported(r);
      return;
    }
    if (High(r.ax) != 0x43) ReleaseAttributeLock();
    HandlerOf(High(r.ax))(r);
  }
};

}  // namespace

InterruptHandler& HostDos() {
  static DosServices services;
  return services;
}

void HandleSetDta(RegistersLong& r) { TransferAddress() = {r.ds, r.dx}; }

void HandleGetDta(RegistersLong& r) {
  r.es = TransferAddress().segment;
  r.bx = TransferAddress().offset;
}

void HandleGetVersion(RegistersLong& r) {
  // AL major, AH minor; BH the OEM number (FFh, as MS-DOS), BL:CX the user
  // serial number (none).
  r.ax = Word(kHostDosMinor, kHostDosMajor);
  r.bx = 0xFF00;
  r.cx = 0;
  Succeed(r);
}

void HandleGetExtendedError(RegistersLong& r) {
  r.ax = LastDosError();
  // The services do not classify their errors: class, action and locus
  // (BH, BL, CH) read 0.
  r.bx = 0;
  SetHigh(r.cx, 0);
}

}  // namespace tev::dos
