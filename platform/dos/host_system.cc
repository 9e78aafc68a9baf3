// Functions 2Eh, 40h, 54h, 62h: verify flag, handle output, PSP.
// (Not yet performed on the host: answered as an unsupported function.)
#include "platform/dos/handlers.h"

namespace tev::dos {

void HandleSetVerify(RegistersLong& r) { FailUnsupported(r); }
void HandleWrite(RegistersLong& r) { FailUnsupported(r); }
void HandleGetVerify(RegistersLong& r) { FailUnsupported(r); }
void HandleGetPsp(RegistersLong& r) { FailUnsupported(r); }

}  // namespace tev::dos
