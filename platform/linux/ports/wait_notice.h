// The line that says what a long wait is for, so that no wait of a run
// watched on a terminal is silent.
#ifndef TEV_PLATFORM_LINUX_PORTS_WAIT_NOTICE_H_
#define TEV_PLATFORM_LINUX_PORTS_WAIT_NOTICE_H_

#include <signal.h>

#include <functional>
#include <string>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/child_process.h"

namespace tev {

// One wait of at most `limit_ms`. Once it has lasted the notice time
// (PortTimeouts().wait_notice_ms) and standard error is a terminal, one
// line says "tev: WHAT; waiting up to LIMIT". Redirected, nothing is
// added: a log gets only what a run's outcome says.
class WaitNotice {
 public:
  explicit WaitNotice(long long limit_ms) : limit_ms_(limit_ms) {}

  // The notice time, as PortTimeouts() has it.
  static long long NoticeMs();

  // `waited_ms` into the wait; `what` makes the subject ("/dev/usb/lp0 is
  // held by process 1234 (usb)") only when the line is due.
  template <typename What>
  void Waited(long long waited_ms, What&& what) {
    if (said_ || waited_ms < NoticeMs()) return;
    said_ = true;
    Say(what());
  }

  // The wait's start, as MonotonicMs gives it, for Waited's callers that
  // keep no start of their own.
  void Start();
  long long started_ms() const { return started_ms_; }

 private:
  void Say(const std::string& what) const;

  long long limit_ms_;
  long long started_ms_ = 0;
  bool said_ = false;
};

// ChildProcess::Pump up to `deadline_ms` for a wait that `notice` (started
// already) speaks for: once the notice time has passed, `what` is said.
ChildProcess::Pumped PumpNoticing(ChildProcess& child, long long deadline_ms,
                                  WaitNotice& notice,
                                  const std::function<std::string()>& what,
                                  const volatile sig_atomic_t* stop = nullptr,
                                  const sigset_t* wait_mask = nullptr);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_WAIT_NOTICE_H_
