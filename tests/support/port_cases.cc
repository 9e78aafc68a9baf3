// The shared wire-bytes and refused-write tables.
#include "tests/support/port_cases.h"

namespace tev::testing {

// Supplies tables of switches with the bytes or the error expected from them, and OnPort, which
// builds argument lists from a refused-write row. In the wire table, LPT rows end their sequences
// with \r\n where COM rows have \r alone. The bytes follow a fixed order rather than that of the
// switches: /TEST /FF /FEED:ENVELOPE /PORTRAIT sends portrait, feed, form feed and test.
const std::vector<WireCase>& WireCases() {
  // "\x1b" and "E" are separate literals because E is a hex digit and would otherwise be read as
  // part of the escape. /CPI:17 is expected as 16H, while 10 and 20 keep their numbers.
  static const std::vector<WireCase> cases = {
      {{"/RESET", "/LANDSCAPE", "/CPI:17"},
       "LPT1",
       "\x1b"
       "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n",
       true},
      {{"/PORT:LPT2", "/LQ", "/TEST"},
       "LPT2",
       "\x1b(s2Q\b\r\n\r\n\x1bz\r\n",
       true},
      {{"/PORT:COM2", "/FF"}, "COM2", "\x0c\r", true},
      {{"/PORT:LPT1", "/CPI:10", "/DRAFT"},
       "LPT1",
       "\x1b(s10H\b\r\n\r\n\x1b(s1Q\b\r\n\r\n",
       false},
      {{"/port:lpt2", "/cpi:10", "/draft"},
       "LPT2",
       "\x1b(s10H\b\r\n\r\n\x1b(s1Q\b\r\n\r\n",
       false},
      {{"/PORT:LPT1", "/LQ"}, "LPT1", "\x1b(s2Q\b\r\n\r\n", false},
      {{"/PORT:LPT3", "/LQ", "/FEED:ENVELOPE"},
       "LPT3",
       "\x1b(s2Q\b\r\n\r\n\x1b&l3H\r\n",
       false},
      {{"/PORT:COM1", "/RESET", "/CPI:20", "/FF"},
       "COM1",
       "\x1b"
       "E\r\x1b(s20H\b\r\r\x0c\r",
       false},
      {{"/PORT:COM4", "/PORTRAIT", "/TEST"},
       "COM4",
       "\x1b&l0O\r\x1bz\r",
       false},
      {{"/TEST", "/FF", "/FEED:ENVELOPE", "/PORTRAIT", "/PORT:COM1"},
       "COM1",
       "\x1b&l0O\r\x1b&l3H\r\f\r\x1bz\r",
       false},
      // The tail is rebuilt from the arguments; every run of blanks
      // separates two switches.
      {{"/RESET  /FEED:TRAY /FF"},
       "LPT1",
       "\x1b"
       "E\r\n\x1b&l1H\r\n\f\r\n",
       false},
      {{}, "LPT1", "", false},
  };
  return cases;
}

// The LPT rows expect 68 and the COM rows 57, with the port name following the full stop without a
// space. kPrinterDevice has no switch and shares TEV_LPT1 with kLpt1, but expects 57 and no port
// name.
const std::vector<RefusedWriteCase>& RefusedWriteCases() {
  static const std::vector<RefusedWriteCase> cases = {
      {PortId::kPrinterDevice,
       {},
       "TEV_LPT1",
       57,
       "Printer error: offline or disconnected."},
      {PortId::kLpt1,
       {"/PORT:LPT1"},
       "TEV_LPT1",
       68,
       "Device unavailable: LPT1"},
      {PortId::kLpt2,
       {"/PORT:LPT2"},
       "TEV_LPT2",
       68,
       "Device unavailable: LPT2"},
      {PortId::kLpt3,
       {"/PORT:LPT3"},
       "TEV_LPT3",
       68,
       "Device unavailable: LPT3"},
      {PortId::kCom1,
       {"/PORT:COM1"},
       "TEV_COM1",
       57,
       "Printer error: offline or disconnected.COM1"},
      {PortId::kCom2,
       {"/PORT:COM2"},
       "TEV_COM2",
       57,
       "Printer error: offline or disconnected.COM2"},
      {PortId::kCom3,
       {"/PORT:COM3"},
       "TEV_COM3",
       57,
       "Printer error: offline or disconnected.COM3"},
      {PortId::kCom4,
       {"/PORT:COM4"},
       "TEV_COM4",
       57,
       "Printer error: offline or disconnected.COM4"},
  };
  return cases;
}

// Works on a copy, so the shared table stays as it is. The port switch comes first: the kCom2 row
// with /FF gives /PORT:COM2 /FF, and the kPrinterDevice row gives rest alone.
std::vector<std::string> OnPort(const RefusedWriteCase& c,
                                const std::vector<std::string>& rest) {
  std::vector<std::string> args = c.port_switch;
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

}  // namespace tev::testing
