// The program driver and its one error trap.
#include "command/driver.h"

#include <cstdint>
#include <string>

#include "command/end_program.h"
#include "command/error_report.h"
#include "command/help.h"
#include "command/options.h"
#include "command/startup.h"
#include "command/switch_table.h"
#include "platform/console/untrapped_error.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "utility/bounded_list.h"
#include "utility/switch_parser.h"

namespace tev {
namespace {

// Everything up to the options being applied; any error leaves by a raise.
[[noreturn]] void RunCommand() {
  // One entry for each switch in the table, and room in the switch list for
  // as many switches as there are kinds of them.
  const std::int16_t switch_count = SwitchTableSize();
  BoundedList<std::string> ValidSwitches(switch_count);
  BoundedList<SwitchEntry> SwitchList(switch_count);
  BoundedList<std::string> ParamList(1);
  BoundedList<std::string> KeywordList(1);

  CheckStartup(switch_count, ValidSwitches);

  const std::int16_t ValidCount = switch_count;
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

void RunDriver(RunRequest request) {
  // A note left by an earlier run in this process belongs to that run.
  TakeHostNote();
  int code;
  try {
    // Help and version need no DOS and read no switches.
    if (request == RunRequest::kHelp) ShowHelp();
    if (request == RunRequest::kVersion) ShowVersion();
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
