// The standard input, output and error of a program that was started with
// some of them closed: OpenMissingStandardFiles, which the host supplies
// (platform/host.h).
#ifndef TEV_PLATFORM_STANDARD_FILES_H_
#define TEV_PLATFORM_STANDARD_FILES_H_

#include "platform/host.h"

#endif  // TEV_PLATFORM_STANDARD_FILES_H_
