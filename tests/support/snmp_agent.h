// A real SNMP agent that answers as a network printer: snmpsimd serving
// the Host Resources values of one printer, on 127.0.0.1:161 and [::1]:161
// inside a network namespace of the test's own. The printer's values can
// be changed while a run waits (snmpset through snmpsim's writecache).
// The agent is stopped by its id when the object goes.
#ifndef TEV_TESTS_SUPPORT_SNMP_AGENT_H_
#define TEV_TESTS_SUPPORT_SNMP_AGENT_H_

#include <sys/types.h>

#include <string>

#include "tests/support/run_process.h"

namespace tev::testing {

// The printer's row: hrPrinterStatus, hrPrinterDetectedErrorState in hex,
// hrDeviceStatus, at device index 2 (a processor is device 1).
struct SnmpPrinterValues {
  int printer_status = 3;  // idle
  std::string error_bits = "0000";
  int device_status = 2;  // running
  // prtMarkerLifeCount of the printer's first marker; -1 for none.
  long page_count = -1;
};

inline constexpr const char* kSnmpPrinterDescription = "Test LaserJet 4000";

// Where the agent listens.
enum class SnmpEndpoints { kBoth, kIpv4, kIpv6 };

class SnmpAgent {
 public:
  // Enters a private network (EnterPrivateNetwork), starts the agent with
  // community `public` on 127.0.0.1:161, [::1]:161 or both, and waits
  // until it answers; throws when it does not come up.
  explicit SnmpAgent(const SnmpPrinterValues& values,
                     SnmpEndpoints endpoints = SnmpEndpoints::kBoth);
  ~SnmpAgent();
  SnmpAgent(const SnmpAgent&) = delete;
  SnmpAgent& operator=(const SnmpAgent&) = delete;

  // Sets the printer's values through snmpset; throws when the agent
  // refuses.
  void SetErrorBits(const std::string& hex);
  void SetPrinterStatus(int status);
  void SetDeviceStatus(int status);
  void SetPageCount(long count);
  // How many requests the agent has logged.
  int Requests() const;
  std::string Log() const;

 private:
  void Set(const std::string& oid, const std::string& type,
           const std::string& value);

  std::string peer_;  // where snmpget and snmpset reach it
  TempDir dir_;
  pid_t pid_ = -1;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_SNMP_AGENT_H_
