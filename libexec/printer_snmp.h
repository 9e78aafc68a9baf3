// Reading a network printer's state (Host Resources MIB) over SNMP through
// net-snmp's library: v2c, and v1 as well when v2c gets no answer soon.
#ifndef TEV_LIBEXEC_PRINTER_SNMP_H_
#define TEV_LIBEXEC_PRINTER_SNMP_H_

#include <optional>
#include <string>

#include "libexec/staggered_connect.h"
#include "platform/ports/snmp_printer_state.h"

namespace tev {

// Sets up the library once: no configuration or MIB files read, no state
// saved, nothing logged.
void InitPrinterSnmp();

class PrinterSnmp {
 public:
  // The agent on UDP port 161 of `address`'s host, asked with `community`.
  PrinterSnmp(const NetAddress& address, std::string community);
  ~PrinterSnmp();
  PrinterSnmp(const PrinterSnmp&) = delete;
  PrinterSnmp& operator=(const PrinterSnmp&) = delete;

  // Finds the printer's device index on the agent and reads its state,
  // giving up at `deadline_ms` of the monotonic clock; nothing when the
  // agent does not answer or has no printer.
  std::optional<SnmpPrinterState> First(long long deadline_ms);
  // The state again, after First found the printer; nothing when the agent
  // no longer answers within `timeout_ms`.
  std::optional<SnmpPrinterState> Again(int timeout_ms);

 private:
  // The session for one SNMP version, opened when first asked for.
  void* Session(int version);
  // The printer's page counter (its first marker's), -1 when the agent
  // does not give it by `deadline_ms`.
  long PageCount(long long deadline_ms);

  std::string peer_;
  std::string community_;
  void* v2c_ = nullptr;
  void* v1_ = nullptr;
  int version_ = -1;  // the version that answered
  long index_ = 0;    // the printer's device index
  std::string description_;
  bool has_page_count_ = false;
};

}  // namespace tev

#endif  // TEV_LIBEXEC_PRINTER_SNMP_H_
