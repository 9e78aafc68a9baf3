// The INT 21h function handlers of the host layer, one group a source file.
// Each takes the caller's registers and answers in them as DOS does.
#ifndef TEV_PLATFORM_LINUX_DOS_HANDLERS_H_
#define TEV_PLATFORM_LINUX_DOS_HANDLERS_H_

#include "platform/dos/registers.h"
#include "platform/linux/host_layer.h"

namespace tev::dos {

// host_version.cc
void HandleGetVersion(RegistersLong& r);  // 30h

// host_find.cc
void HandleSetDta(RegistersLong& r);     // 1Ah
void HandleGetDta(RegistersLong& r);     // 2Fh
void HandleFindFirst(RegistersLong& r);  // 4Eh
void HandleFindNext(RegistersLong& r);   // 4Fh

// host_attributes.cc
void HandleFileAttributes(RegistersLong& r);  // 43h (AL 00h get, 01h set)
// Lets go of the lock a get (4300h) keeps; every other call does this first.
void ReleaseAttributeLock();

// host_drives.cc
void HandleSelectDrive(RegistersLong& r);      // 0Eh
void HandleGetCurrentDrive(RegistersLong& r);  // 19h
void HandleDriveAlloc(RegistersLong& r);       // 1Ch
void HandleFreeSpace(RegistersLong& r);        // 36h
void HandleChangeDir(RegistersLong& r);        // 3Bh
void HandleGetCurrentDir(RegistersLong& r);    // 47h

// host_system.cc
void HandleSetVerify(RegistersLong& r);         // 2Eh
void HandleWrite(RegistersLong& r);             // 40h
void HandleGetVerify(RegistersLong& r);         // 54h
void HandleGetExtendedError(RegistersLong& r);  // 59h
void HandleGetPsp(RegistersLong& r);            // 62h

// host_input.cc
void HandleBufferedInput(RegistersLong& r);  // 0Ah

// What DOS answers for a function it does not perform.
void FailUnsupported(RegistersLong& r);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_HANDLERS_H_
