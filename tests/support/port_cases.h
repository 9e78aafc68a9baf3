// The tables every transport's tests iterate: the bytes a command line puts
// on the wire, and the code a refused write ends with on each port.
#ifndef TEV_TESTS_SUPPORT_PORT_CASES_H_
#define TEV_TESTS_SUPPORT_PORT_CASES_H_

#include <string>
#include <vector>

#include "platform/ports/ports.h"

namespace tev::testing {

// One run of tev and the bytes its port gets.
struct WireCase {
  std::vector<std::string> args;
  std::string port;  // "LPT1" ... "COM4": TEV_<port> is its host path
  std::string bytes;
  // Also run where each case is a print job that takes seconds (a real
  // IPP printer); the others are run on the quick transports alone.
  bool on_slow_transports;
};
const std::vector<WireCase>& WireCases();

// A write that the port refuses without a printer status: 57 on the
// printer device "LPT1" (the default port) and on the serial ports, 68 on
// LPT1: to LPT3:.
struct RefusedWriteCase {
  PortId port;
  std::vector<std::string> port_switch;  // none for the default port
  std::string variable;                  // TEV_LPT1 ... TEV_COM4
  int code;
  std::string error_line;  // the report's text after "TEV Error - "
};
const std::vector<RefusedWriteCase>& RefusedWriteCases();

// `port_switch` followed by `rest`: a command line on the case's port.
std::vector<std::string> OnPort(const RefusedWriteCase& c,
                                const std::vector<std::string>& rest);

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PORT_CASES_H_
