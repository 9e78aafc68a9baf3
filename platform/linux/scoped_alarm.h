// The real-time alarm, taken for a bounded wait and given back after it.
#ifndef TEV_PLATFORM_LINUX_SCOPED_ALARM_H_
#define TEV_PLATFORM_LINUX_SCOPED_ALARM_H_

#include <signal.h>
#include <sys/time.h>

#include "platform/linux/host_layer.h"

namespace tev {

// While it lives, SIGALRM runs `handler` (without SA_RESTART, so a system
// call it breaks returns EINTR) and is unblocked, and the real-time timer
// fires after `first_ms` and then every `every_ms` (0: only once). The
// signal mask is inherited: a program that starts tev with the alarm
// blocked would otherwise keep it from ever coming. On leaving, the timer,
// the mask and the handler are put back as they were, in that order, so no
// tick of ours reaches the handler that was there before.
class ScopedAlarm {
 public:
  ScopedAlarm(void (*handler)(int), int first_ms, int every_ms);
  ~ScopedAlarm();
  ScopedAlarm(const ScopedAlarm&) = delete;
  ScopedAlarm& operator=(const ScopedAlarm&) = delete;

 private:
  struct sigaction previous_action_;
  sigset_t previous_mask_;
  itimerval previous_timer_;
};

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_SCOPED_ALARM_H_
