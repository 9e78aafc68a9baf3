// The wait notice on a terminal's standard error.
#include "platform/linux/ports/wait_notice.h"

#include <unistd.h>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"

namespace tev {

// Tells a person at a terminal that a wait is lasting, and runs a child process's pump so that
// this can be said midway. Start must come before the pump, which counts the notice time from it.
void WaitNotice::Start() { started_ms_ = MonotonicMs(); }

long long WaitNotice::NoticeMs() { return PortTimeouts().wait_notice_ms; }

void WaitNotice::Say(const std::string& what) const {
  if (isatty(STDERR_FILENO) != 1) return;
  const int limit = static_cast<int>(limit_ms_);
  WriteErrorLine("tev: " + what + "; waiting up to " + DurationText(limit));
}

// Pumps in two stretches: with a start at 1000, a notice time of 2000 and a deadline of 9000,
// first to 3000, then to 9000. A late first stretch only means the notice is due; another result
// is returned at once. If the deadline comes first, there is just one stretch.
ChildProcess::Pumped PumpNoticing(ChildProcess& child, long long deadline_ms,
                                  WaitNotice& notice,
                                  const std::function<std::string()>& what,
                                  const volatile sig_atomic_t* stop,
                                  const sigset_t* wait_mask) {
  const long long notice_at = notice.started_ms() + WaitNotice::NoticeMs();
  if (notice_at < deadline_ms) {
    ChildProcess::Pumped pumped = child.Pump(notice_at, stop, wait_mask);
    if (pumped != ChildProcess::Pumped::kLate) return pumped;
    notice.Waited(MonotonicMs() - notice.started_ms(), what);
  }
  return child.Pump(deadline_ms, stop, wait_mask);
}

}  // namespace tev
