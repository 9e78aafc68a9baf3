// The monotonic clock in milliseconds, for the bounded waits of the test
// helpers.
#ifndef TEV_TESTS_SUPPORT_MONOTONIC_CLOCK_H_
#define TEV_TESTS_SUPPORT_MONOTONIC_CLOCK_H_

#include <time.h>

namespace tev::testing {

// Milliseconds since an arbitrary start; never goes back.
inline long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_MONOTONIC_CLOCK_H_
