// The running program's PSP and environment block, which the host layer
// builds in conventional memory on first need.
#ifndef TEV_PLATFORM_LINUX_DOS_PROGRAM_SEGMENTS_H_
#define TEV_PLATFORM_LINUX_DOS_PROGRAM_SEGMENTS_H_

#include <string>

#include "platform/linux/host_layer.h"

namespace tev::dos {

// Builds the PSP at kPspSegment and the environment block at
// kEnvironmentSegment from the host's environment and the running
// program's path, once; later calls do nothing.
void EnsureProgramSegments();

// The running program's file as a DOS path ("C:\USR\BIN\DOSFREE"): the
// host path of the executable with each component's 8.3 name.
std::string ProgramDosPath();

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_PROGRAM_SEGMENTS_H_
