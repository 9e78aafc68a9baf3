// The DOS services behind INT 21h: the function number in AH dispatched to
// its handler (each host defines them, platform/host.h), and the functions
// every host answers alike.
#ifndef TEV_PLATFORM_DOS_DOS_SERVICES_H_
#define TEV_PLATFORM_DOS_DOS_SERVICES_H_

#include "platform/dos/registers.h"

namespace tev::dos {

// The handler that serves INT 21h while no test has installed one.
InterruptHandler& HostDos();

void HandleBufferedInput(RegistersLong& r);     // 0Ah
void HandleSetDta(RegistersLong& r);            // 1Ah
void HandleGetDta(RegistersLong& r);            // 2Fh
void HandleGetVersion(RegistersLong& r);        // 30h
void HandleGetExtendedError(RegistersLong& r);  // 59h

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_SERVICES_H_
