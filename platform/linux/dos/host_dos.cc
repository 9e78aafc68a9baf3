// The dispatcher of the host DOS-services layer.
#include "platform/linux/dos/host_dos.h"

#include <stdexcept>

#include "platform/host.h"
#include "platform/linux/dos/handlers.h"

namespace tev::dos {
namespace {

// Turns an interrupt into one handler call: Interrupt passes the number and registers to Dispatch,
// which picks the handler by the function number in AH. Handlers answer in the same registers, and
// an out_of_range exception on the way becomes an access-denied answer. HostDos gives out the one
// shared instance.
class HostDosServices : public InterruptHandler {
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
    // Must run before the switch, so that even an unsupported function drops the lock. 43h is left
    // out because its handler takes the lock over itself: a set (AX=4301h) goes on under the lock
    // that the get (4300h) kept.
    if (High(r.ax) != 0x43) ReleaseAttributeLock();
    switch (High(r.ax)) {
      case 0x0A:
        HandleBufferedInput(r);
        break;
      case 0x0E:
        HandleSelectDrive(r);
        break;
      case 0x19:
        HandleGetCurrentDrive(r);
        break;
      case 0x1A:
        HandleSetDta(r);
        break;
      case 0x1C:
        HandleDriveAlloc(r);
        break;
      case 0x2E:
        HandleSetVerify(r);
        break;
      case 0x2F:
        HandleGetDta(r);
        break;
      case 0x30:
        HandleGetVersion(r);
        break;
      case 0x36:
        HandleFreeSpace(r);
        break;
      case 0x3B:
        HandleChangeDir(r);
        break;
      case 0x40:
        HandleWrite(r);
        break;
      case 0x43:
        HandleFileAttributes(r);
        break;
      case 0x47:
        HandleGetCurrentDir(r);
        break;
      case 0x4E:
        HandleFindFirst(r);
        break;
      case 0x4F:
        HandleFindNext(r);
        break;
      case 0x54:
        HandleGetVerify(r);
        break;
      case 0x59:
        HandleGetExtendedError(r);
        break;
      case 0x62:
        HandleGetPsp(r);
        break;
      default:
        FailUnsupported(r);
        break;
    }
  }
};

}  // namespace

// One code for the whole process, given by reference so that callers both read and set it; 0 until
// one is stored.
std::uint16_t& LastDosError() {
  static std::uint16_t code = 0;
  return code;
}

InterruptHandler& HostDos() {
  static HostDosServices services;
  return services;
}

// Shared by both refusals in Dispatch: another interrupt number, and a function without a case.
void FailUnsupported(RegistersLong& r) { Fail(r, kDosInvalidFunction); }

}  // namespace tev::dos
