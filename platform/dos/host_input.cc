// Function 0Ah: buffered keyboard input.
// (Not yet performed on the host: answered as an unsupported function.)
#include "platform/dos/handlers.h"

namespace tev::dos {

void HandleBufferedInput(RegistersLong& r) { FailUnsupported(r); }

}  // namespace tev::dos
