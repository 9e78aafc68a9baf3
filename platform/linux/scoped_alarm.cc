// The scoped real-time alarm.
#include "platform/linux/scoped_alarm.h"

namespace tev {
namespace {

// Takes over SIGALRM and the real-time timer on construction, keeping the former state in the
// object, which the destructor restores.
timeval Interval(int ms) {
  // 1500 ms gives 1 s and 500000 us.
  return {static_cast<time_t>(ms / 1000),
          static_cast<suseconds_t>(ms % 1000) * 1000};
}

}  // namespace

ScopedAlarm::ScopedAlarm(void (*handler)(int), int first_ms, int every_ms) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &previous_action_);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm_only, &previous_mask_);
  // The period comes first in an itimerval. The timer starts last, as a tick before the handler is
  // set could end the process.
  itimerval timer = {Interval(every_ms), Interval(first_ms)};
  setitimer(ITIMER_REAL, &timer, &previous_timer_);
}

ScopedAlarm::~ScopedAlarm() {
  setitimer(ITIMER_REAL, &previous_timer_, nullptr);
  sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
  sigaction(SIGALRM, &previous_action_, nullptr);
}

}  // namespace tev
