// The scoped alarm: its ticks reach its handler even when the alarm was
// blocked, and leaving puts the timer, the mask and the handler back.
#include "platform/linux/scoped_alarm.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include "platform/clock.h"

namespace tev {
namespace {

volatile sig_atomic_t ours = 0;
volatile sig_atomic_t theirs = 0;
void CountOurs(int) { ours = ours + 1; }
void CountTheirs(int) { theirs = theirs + 1; }

TEST(ScopedAlarm, TicksWhileItLivesAndRestoresWhatWasThere) {
  struct sigaction before = {};
  before.sa_handler = CountTheirs;
  sigemptyset(&before.sa_mask);
  struct sigaction saved_action;
  ASSERT_EQ(sigaction(SIGALRM, &before, &saved_action), 0);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigset_t saved_mask;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &alarm_only, &saved_mask), 0);
  // A timer of the caller's, far off: it must be running again afterwards.
  itimerval caller = {{0, 0}, {100, 0}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &caller, nullptr), 0);

  {
    ScopedAlarm alarm(CountOurs, 5, 5);
    const long long deadline = MonotonicMs() + 5000;
    while (ours < 3 && MonotonicMs() < deadline) SleepMs(1);
    EXPECT_GE(ours, 3);
  }
  const int ticks = ours;

  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGALRM), 1);
  itimerval now;
  getitimer(ITIMER_REAL, &now);
  EXPECT_GT(now.it_value.tv_sec, 90);
  EXPECT_EQ(now.it_interval.tv_sec, 0);
  EXPECT_EQ(now.it_interval.tv_usec, 0);
  // The caller's handler is back: a signal now counts for it alone.
  sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
  raise(SIGALRM);
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(ours, ticks);

  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  sigaction(SIGALRM, &saved_action, nullptr);
}

}  // namespace
}  // namespace tev
