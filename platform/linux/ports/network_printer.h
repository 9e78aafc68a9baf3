// A network printer reached through the network helper: the connection,
// the printer's own state read over SNMP beside it, and the warnings that
// state gives, for every port kind that speaks TCP to a printer.
#ifndef TEV_PLATFORM_LINUX_PORTS_NETWORK_PRINTER_H_
#define TEV_PLATFORM_LINUX_PORTS_NETWORK_PRINTER_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/net_helper.h"
#include "platform/ports/snmp_printer_state.h"

namespace tev {

// A warning on standard error, once per condition and run.
class PrinterWarnings {
 public:
  explicit PrinterWarnings(std::string where) : where_(std::move(where)) {}
  void Show(const PrinterJudgement& judgement, std::string_view description);
  void Say(std::string_view text) const;

 private:
  std::string where_;
  std::set<std::string> shown_;
};

// What to reach: HOST and PORT, and the SNMP community (no SNMP at all
// when `snmp` is false); with `reserve`, from a source port of 721 to 731.
struct NetworkTarget {
  std::string host;
  std::string port;
  std::string community;
  bool snmp = true;
  // A job whose printing the printer does not confirm is a failure.
  bool confirm = false;
  bool reserve = false;
};

// An open connection to the printer, with the helper that made it still
// running, to be asked for the printer's state again.
struct NetworkConnection {
  NetHelper helper;
  UniqueFd fd;  // non-blocking, each write sent at once
  std::optional<SnmpPrinterState> state;
  PrinterWarnings warnings;
  bool confirm = false;  // as in NetworkTarget
};

// Connects through the helper. A printer that reports no paper raises 27,
// a fault 25, off line 24, before a byte is sent. Refused, unresolvable or
// unreachable raise 68; no answer within the connect timeout raises 24.
NetworkConnection ConnectNetworkPrinter(const std::string& where,
                                        const NetworkTarget& target);

// Another connection to the address that answered, through the same
// helper, set up as the first one; none, with the reason in `why`, when
// it fails.
UniqueFd ConnectAgain(NetworkConnection& connection, std::string& why);

// After the printer has taken the job: while it reports that it is
// printing or warming up, its state is read again, so that a fault that
// shows on the job's page ends the run with its code. A printer whose
// agent stops answering is left as it is. Then its page counter tells
// whether it printed: the note says how many pages, or that the printer
// took the bytes without confirming that it printed them, which raises 24
// when the connection asks for confirmation.
void FollowPrinter(NetworkConnection& connection, const std::string& where);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_NETWORK_PRINTER_H_
