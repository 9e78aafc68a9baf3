// Binary file access by file number: files named by DOS names, opened
// through the host's DOS services, read in blocks and written whole. The
// host supplies it (platform/host.h, "Binary files by file number").
#ifndef TEV_PLATFORM_BINARY_FILE_H_
#define TEV_PLATFORM_BINARY_FILE_H_

#include "platform/host.h"

#endif  // TEV_PLATFORM_BINARY_FILE_H_
