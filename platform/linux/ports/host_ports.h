// The host's port table and the waits of its devices; internal to the
// platform layer and its tests.
#ifndef TEV_PLATFORM_LINUX_PORTS_HOST_PORTS_H_
#define TEV_PLATFORM_LINUX_PORTS_HOST_PORTS_H_

#include <string>

#include "platform/host.h"
#include "platform/linux/host_layer.h"
#include "platform/ports/ports.h"

namespace tev {

// How long the host devices wait before they give up. Every wait of the
// port layer is bounded by one of these, so a run never hangs.
struct HostPortTimeouts {
  // A device that takes no byte for this long raises 24.
  int stall_ms = 30000;
  // A serial port without DSR this long after the opening raises 24.
  int dsr_open_ms = 10000;
  // A serial port without CTS and DSR this long before a byte raises 24.
  int byte_handshake_ms = 1000;
  // A printer device that has taken no byte this long has its status lines
  // read, and again every status_every_ms while it takes nothing.
  int status_after_ms = 1000;
  int status_every_ms = 250;
  // How long the status must show paper out or an error, and how long off
  // line, before the run ends with 27, 25 or 24 without waiting for
  // stall_ms.
  int fault_hold_ms = 1000;
  int off_line_hold_ms = 2000;
  // A network printer that has not answered the connection in this time
  // raises 24.
  int connect_ms = 10000;
  // How long a network printer's SNMP agent may take to report the
  // printer's state before the first byte; a silent agent leaves the run
  // as if there were none.
  int snmp_ms = 1000;
  // After a network printer has taken the job, how long tev follows its
  // state while it reports printing or warming up, and how often.
  int printer_follow_ms = 60000;
  int printer_poll_ms = 500;
  // At closing, how long a network printer may take to close its side
  // after ours is shut down.
  int close_wait_ms = 10000;
  // An IPP printer that has not answered a request in this time raises 24.
  int ipp_answer_ms = 10000;
  // How long an IPP printer may take to end the job once it has taken it;
  // a job still going then raises the printer's fault, or 24.
  int ipp_job_ms = 60000;
  // A line printer daemon that has not acknowledged a command or a file in
  // this time raises 24.
  int lpd_answer_ms = 10000;
  // After the job is taken, how long tev follows the daemon's queue while
  // it still lists jobs, and how often it asks.
  int lpd_queue_ms = 3000;
  int lpd_queue_poll_ms = 250;
  // A DNS-SD service name that avahi-daemon has not resolved in this time
  // raises 68, as a name that is not there.
  int dnssd_ms = 5000;
  // A wait that lasts this long says on a terminal what it waits for.
  int wait_notice_ms = 2000;
};

// The timeouts in use; tests shorten them.
HostPortTimeouts& PortTimeouts();

// Where the kernel's sysfs is mounted, /sys; tests point it at a tree of
// their own.
std::string& SysfsRoot();

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_HOST_PORTS_H_
