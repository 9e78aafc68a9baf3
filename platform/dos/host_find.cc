// Functions 1Ah, 2Fh, 4Eh, 4Fh: the transfer address and file search.
// (Not yet performed on the host: answered as an unsupported function.)
#include "platform/dos/handlers.h"

namespace tev::dos {

void HandleSetDta(RegistersLong& r) { FailUnsupported(r); }
void HandleGetDta(RegistersLong& r) { FailUnsupported(r); }
void HandleFindFirst(RegistersLong& r) { FailUnsupported(r); }
void HandleFindNext(RegistersLong& r) { FailUnsupported(r); }

}  // namespace tev::dos
