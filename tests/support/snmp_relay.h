// A relay in front of the test's SNMP agent: it takes requests on
// 127.0.0.1:161 and passes them to the agent on [::1]:161 (an SnmpAgent
// started with SnmpEndpoints::kIpv6), as a slow or an old agent would
// answer: each request held back a while (the agent answers with what it
// holds when the request reaches it), or only SNMPv1 passed. Stopped by
// its id when the object goes.
#ifndef TEV_TESTS_SUPPORT_SNMP_RELAY_H_
#define TEV_TESTS_SUPPORT_SNMP_RELAY_H_

#include <sys/types.h>

namespace tev::testing {

class SnmpRelay {
 public:
  struct Options {
    int delay_ms = 0;      // how long each request is held back
    bool v1_only = false;  // requests of other versions get no answer
  };
  // Throws when the relay does not come up.
  explicit SnmpRelay(const Options& options);
  ~SnmpRelay();
  SnmpRelay(const SnmpRelay&) = delete;
  SnmpRelay& operator=(const SnmpRelay&) = delete;

 private:
  void Stop();
  pid_t pid_ = -1;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_SNMP_RELAY_H_
