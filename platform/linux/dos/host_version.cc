// Function 30h: the version of DOS that the host layer emulates.
#include "platform/linux/dos/handlers.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {

void HandleGetVersion(RegistersLong& r) {
  // AL major, AH minor; BH the OEM number (FFh, as MS-DOS), BL:CX the user
  // serial number (none).
  r.ax = Word(kHostDosMinor, kHostDosMajor);
  r.bx = 0xFF00;
  r.cx = 0;
  Succeed(r);
}

}  // namespace tev::dos
