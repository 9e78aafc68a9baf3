// The monotonic clock and millisecond sleeps, for bounded waits. The host
// supplies them (platform/host.h); this header is for the code that needs
// only them.
#ifndef TEV_PLATFORM_CLOCK_H_
#define TEV_PLATFORM_CLOCK_H_

#include "platform/host.h"

#endif  // TEV_PLATFORM_CLOCK_H_
