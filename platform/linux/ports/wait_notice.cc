// The wait notice on a terminal's standard error.
#include "platform/linux/ports/wait_notice.h"

#include <unistd.h>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"

namespace tev {

void WaitNotice::Start() { started_ms_ = MonotonicMs(); }

long long WaitNotice::NoticeMs() { return PortTimeouts().wait_notice_ms; }

void WaitNotice::Say(const std::string& what) const {
  if (isatty(STDERR_FILENO) != 1) return;
  const int limit = static_cast<int>(limit_ms_);
  WriteErrorLine("tev: " + what + "; waiting up to " + DurationText(limit));
}

}  // namespace tev
