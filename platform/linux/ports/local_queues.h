// The default printer port through CUPS: when neither printer device is
// there (a USB printer that CUPS's usb backend or ipp-usb has taken over),
// the local CUPS server's queue for a printer on this machine stands in.
#ifndef TEV_PLATFORM_LINUX_PORTS_LOCAL_QUEUES_H_
#define TEV_PLATFORM_LINUX_PORTS_LOCAL_QUEUES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/host_layer.h"
#include "platform/ports/ports.h"

namespace tev {

struct CupsQueue {
  std::string name;
  std::string device;  // the queue's device URI
};

// What the local CUPS server listed: its queues, or why it did not answer
// (`failure` empty when it did; `asked` false when the helper that asks
// could not run at all).
struct CupsQueueList {
  std::vector<CupsQueue> queues;
  std::string failure;
  bool asked = true;
};

// True for the device of a printer on this machine: a USB printer
// (usb://...), or an IPP printer on this machine's loopback address
// (ipp:// or ipps:// on localhost, 127.0.0.1 or [::1]), as ipp-usb serves
// a USB printer.
bool IsLocalPrinterDevice(std::string_view device_uri);

// Reads the IPP helper's answer to a listing of the queues.
CupsQueueList ParseCupsQueueList(std::string_view answer);

// Asks the local CUPS server for its queues through the IPP helper.
CupsQueueList ListCupsQueues();

// The port of the default printer (`port`, "LPT1" or LPT1:) through the
// local printer's CUPS queue, because `why` (its device is not there, or a
// spooler holds it): with one such queue, its device, after a line on
// standard error that names it; with none or several, 68 and a note that
// says how to choose.
std::unique_ptr<PortDevice> OpenLocalPrinterQueue(PortId port,
                                                  const std::string& why);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_LOCAL_QUEUES_H_
