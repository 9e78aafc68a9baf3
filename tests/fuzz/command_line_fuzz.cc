// Fuzzes the switch parser and the option interpreter: any command tail
// must end in a normal run, the help or an error report with a known code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "command/driver.h"
#include "platform/console/command_tail.h"
#include "platform/console/console.h"
#include "platform/error.h"
#include "platform/ports/ports.h"
#include "platform/program_end.h"
#include "utility/bounded_list.h"
#include "utility/switch_parser.h"

namespace {

// The first input byte picks the target: with its top bit set, the remaining bytes go to the
// switch parser alone, otherwise to the whole driver. In a driver run, port output is collected in
// a string and the console is captured, so the run is judged by its exit status, its console text
// and the bytes sent. The device only borrows the string that its opener owns, so the opener must
// outlive it and the bytes can still be read once it is gone. A broken expectation aborts, which
// the fuzzer reports as a crash.
class NullDevice : public tev::PortDevice {
 public:
  explicit NullDevice(std::string& bytes) : bytes_(bytes) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Close() override {}

 private:
  std::string& bytes_;
};

class NullPorts : public tev::PortOpener {
 public:
  std::unique_ptr<tev::PortDevice> Open(tev::PortId) override {
    ++opens;
    return std::make_unique<NullDevice>(bytes);
  }
  int opens = 0;
  std::string bytes;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// The whole command over the tail.
void RunCommand(std::string_view tail) {
  NullPorts ports;
  tev::ScopedPortOpener installed_ports(ports);
  tev::CaptureConsole console;
  tev::ScopedConsole installed_console(console);
  tev::SetCommandTail(std::string(tail));
  // No case below accepts -1, so a driver that returns without throwing ProgramEnd ends in the
  // default branch and aborts.
  int status = -1;
  try {
    tev::RunDriver();
  } catch (const tev::ProgramEnd& end) {
    status = end.status;
  }
  switch (status) {
    case 0:
      Check(ports.opens <= 1);
      Check(console.text().find("TEV v1.46 - ") != std::string::npos);
      break;
    case 9:
    case 101:
    case 103:
    case 104:
    case 105:
      Check(console.text().find("TEV Error - ") != std::string::npos);
      // An error run may have opened a port, but it must not have written a byte to it.
      Check(ports.bytes.empty());
      break;
    default:
      std::abort();
  }
}

// The parser alone, as a caller that accepts keywords and parameters.
void ParseGeneral(std::string_view tail, std::uint8_t mode) {
  tev::SetCommandTail(std::string(tail));
  const std::int16_t ValidCount = 4;
  tev::BoundedList<std::string> ValidList(4);
  ValidList.At(1) = "/A";
  ValidList.At(2) = "ON";
  ValidList.At(3) = "OFF";
  ValidList.At(4) = "/B";
  // The low bits of the mode vary what the parser is given. Mode 0x85 has bits 0 and 2 set, so the
  // switch and keyword counts start at -1, the parameter count at 0, and the prefix is empty.
  std::int16_t SwitchCount = (mode & 1) ? -1 : 0;
  tev::BoundedList<tev::SwitchEntry> SwitchList(8);
  std::int16_t ParamCount = (mode & 2) ? -1 : 0;
  tev::BoundedList<std::string> ParamList(8);
  std::int16_t KeywordCount = (mode & 4) ? -1 : 0;
  tev::BoundedList<std::string> KeywordList(16);
  const std::string Prefix = (mode & 8) ? "/a " : "";
  try {
    tev::ParseCommandLine(ValidCount, ValidList, SwitchCount, SwitchList,
                          ParamCount, ParamList, KeywordCount, KeywordList,
                          Prefix);
    // Each upper bound is the capacity its list was built with above.
    Check(SwitchCount >= 0 && SwitchCount <= 8);
    Check(ParamCount >= 0 && ParamCount <= 8);
    Check(KeywordCount >= 0 && KeywordCount <= 16);
  } catch (const tev::Error& e) {
    Check(e.code() == 9 || e.code() == 101);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Without a first byte there is no mode, and size - 1 would wrap round. One byte alone is valid
  // and gives an empty tail.
  if (size == 0) return 0;
  std::string_view tail(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 0x80) {
    ParseGeneral(tail, data[0]);
  } else {
    RunCommand(tail);
  }
  return 0;
}
