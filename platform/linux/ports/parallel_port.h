// Parallel and USB printer devices (/dev/lp*, /dev/usb/lp*): the printer's
// status lines judge a write that fails or takes nothing.
#ifndef TEV_PLATFORM_LINUX_PORTS_PARALLEL_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_PARALLEL_PORT_H_

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/host_device.h"

namespace tev {

// True for a character device of the parallel or the USB printer driver.
bool IsPrinterDevice(const struct stat& info);

// The code for a printer status byte as the printer driver reports it:
// paper out 27, error line set 25, not selected (off line) 24, or 0 when
// the status shows no fault.
int PrinterStatusCode(int status);

// The state a code of PrinterStatusCode stands for, as the note on
// standard error names it: "out of paper", "printer error", "off line".
std::string_view PrinterStateName(int code);

// Judges the status readings taken while a printer takes no byte. A fault
// ends the run once every reading has shown it for its hold: paper out and
// error for `fault_hold_ms`, off line for `off_line_hold_ms`. Not selected
// is the line a USB printer is most likely to lose on the way, so a printer
// that takes bytes again after it said off line has shown that its
// SELECTED line means nothing; "not selected" then counts as ready, until
// a reading shows the line set again. A printer put back on line before
// it took bytes proves nothing of the kind.
class PrinterStallWatch {
 public:
  PrinterStallWatch(int fault_hold_ms, int off_line_hold_ms)
      : fault_hold_ms_(fault_hold_ms), off_line_hold_ms_(off_line_hold_ms) {}
  // One reading of the status lines, `stalled_ms` after the printer last
  // took a byte. Gives the code to end the run with, or 0 to wait on.
  int Reading(int status, long long stalled_ms);
  // The printer took bytes.
  void Took();

 private:
  int fault_hold_ms_;
  int off_line_hold_ms_;
  int fault_ = 0;  // what the readings of this stall show
  long long fault_since_ms_ = 0;
  bool said_off_line_ = false;  // the last reading said so
  bool selected_unreliable_ = false;
};

// Takes an open printer device and asks its driver to fail a write at once
// instead of retrying for ever.
std::unique_ptr<PortDevice> OpenParallelDevice(UniqueFd fd, PortId port,
                                               std::string path);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_PARALLEL_PORT_H_
