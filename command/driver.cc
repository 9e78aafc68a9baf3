// The program driver and its one error trap.
#include "command/driver.h"

#include <cstdint>
#include <string>

#include "command/error_report.h"
#include "command/options.h"
#include "command/startup.h"
#include "platform/console/untrapped_error.h"
#include "platform/error.h"
#include "platform/program_end.h"
#include "utility/bounded_list.h"
#include "utility/switch_parser.h"

namespace tev {
namespace {

constexpr std::int16_t kSwitchCapacity = 11;

// Everything up to the options being applied; any error leaves by a raise.
[[noreturn]] void RunCommand() {
  BoundedList<std::string> ValidSwitches(kSwitchTextCount);
  BoundedList<SwitchEntry> SwitchList(kSwitchCapacity);
  BoundedList<std::string> ParamList(1);
  BoundedList<std::string> KeywordList(1);

  CheckStartup(kSwitchTextCount, ValidSwitches);

  const std::int16_t ValidCount = kSwitchTextCount;
  std::int16_t SwitchCount = 0;
  std::int16_t ParamCount = -1;
  std::int16_t KeywordCount = -1;
  std::string Prefix;
  ParseCommandLine(ValidCount, ValidSwitches, SwitchCount, SwitchList,
                   ParamCount, ParamList, KeywordCount, KeywordList, Prefix);
  Prefix.clear();
  ParamList.Empty();
  KeywordList.Empty();

  ApplyOptions(SwitchCount, SwitchList);
  EndProgram();
}

}  // namespace

void EndProgram() { EndOfProgram(0); }

void RunDriver() {
  // A note left by an earlier run in this process belongs to that run.
  TakeHostNote();
  int code;
  try {
    RunCommand();
  } catch (const Error& error) {
    code = error.code();
  }
  // The trap is single-shot: an error while the report runs is not taken
  // again but goes to the system's untrapped-error report.
  try {
    ShowError(code);
  } catch (const Error& error) {
    ReportUntrappedError(error.code());
  }
}

}  // namespace tev
