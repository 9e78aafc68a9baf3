// The monotonic clock and millisecond sleeps on Windows.
#include <windows.h>

#include "platform/host.h"

namespace tev {

long long MonotonicNs() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Whole seconds are split off so that the multiplication by 10^9 stays within 64 bits: at
  // 10,000,000 ticks a second, 25,000,000 ticks give 2 s and 500,000,000 ns.
  const long long seconds = now.QuadPart / frequency;
  const long long rest = now.QuadPart % frequency;
  return seconds * 1000000000LL + rest * 1000000000LL / frequency;
}

void SleepMs(long long ms) {
  if (ms <= 0) return;
  Sleep(static_cast<DWORD>(ms));
}

}  // namespace tev
