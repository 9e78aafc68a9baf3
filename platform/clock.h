// The monotonic clock and millisecond sleeps, for bounded waits.
#ifndef TEV_PLATFORM_CLOCK_H_
#define TEV_PLATFORM_CLOCK_H_

#include <time.h>

namespace tev {

// Nanoseconds on the monotonic clock, from an arbitrary start; never goes
// back, and is not moved by changes to the time of day.
inline long long MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The same clock in milliseconds.
inline long long MonotonicMs() { return MonotonicNs() / 1000000; }

// Sleeps `ms` milliseconds; nothing for 0 or less. A signal that is caught
// ends the sleep early, so a waiting loop looks at its clock again.
inline void SleepMs(long long ms) {
  if (ms <= 0) return;
  timespec pause = {static_cast<time_t>(ms / 1000),
                    static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace tev

#endif  // TEV_PLATFORM_CLOCK_H_
