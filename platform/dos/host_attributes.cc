// Function 43h: file attributes.
// (Not yet performed on the host: answered as an unsupported function.)
#include "platform/dos/handlers.h"

namespace tev::dos {

void HandleFileAttributes(RegistersLong& r) { FailUnsupported(r); }

}  // namespace tev::dos
