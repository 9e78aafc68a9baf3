// The monotonic clock and millisecond sleeps on Linux.
#include <time.h>

#include "platform/host.h"

namespace tev {

long long MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void SleepMs(long long ms) {
  if (ms <= 0) return;
  timespec pause = {static_cast<time_t>(ms / 1000),
                    static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace tev
