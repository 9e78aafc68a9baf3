// Functions 0Eh, 19h, 1Ch, 36h, 3Bh, 47h: drives, directories, space.
// (Not yet performed on the host: answered as an unsupported function.)
#include "platform/dos/handlers.h"

namespace tev::dos {

void HandleSelectDrive(RegistersLong& r) { FailUnsupported(r); }
void HandleGetCurrentDrive(RegistersLong& r) { FailUnsupported(r); }
void HandleDriveAlloc(RegistersLong& r) { FailUnsupported(r); }
void HandleFreeSpace(RegistersLong& r) { FailUnsupported(r); }
void HandleChangeDir(RegistersLong& r) { FailUnsupported(r); }
void HandleGetCurrentDir(RegistersLong& r) { FailUnsupported(r); }

}  // namespace tev::dos
