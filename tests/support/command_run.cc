// Running the printer-options command in-process.
#include "tests/support/command_run.h"

#include "command/driver.h"
#include "platform/console/command_tail.h"

namespace tev::testing {

// The command is run inside the test process on a given tail, and the texts it should print are
// built here for comparison. RunCaptured installs the console and turns the ProgramEnd that the
// command throws into a status, so the tail has to be set inside the body, before RunDriver. The
// expected texts are exact to the byte, CR LF line ends included.
CommandRun RunCommandTail(const std::string& arguments, bool terminal) {
  return RunCaptured(terminal, [&] {
    SetCommandTail(arguments + "\r");
    RunDriver();
  });
}

// Unlike the banner, the report's heading has no blank line before it and no hyphen after the
// version.
std::string ReportBytes(const std::string& error_line) {
  return "TEV v1.46 Copyright (c) the TEV developers\r\n\r\nTEV Error - " +
         error_line + "\r\n\r\n";
}

std::string BannerBytes() {
  return "\r\nTEV v1.46 - Copyright (c) the TEV developers\r\n\r\n";
}

// The heading matches the banner's but starts without the blank line.
std::string HelpScreenBytes() {
  return "TEV v1.46 - Copyright (c) the TEV developers\r\n"
         "\r\n"
         "Changes DeskJet printing options.\r\n"
         "\r\n"
         "TEV [/PORT:LPT(1-3)|COM(1-4)] [/CPI:10|17|20] [/RESET] [/TEST] "
         "[/FF]\r\n"
         "    [/FEED:TRAY|ENVELOPE] [/DRAFT] [/LQ] [/PORTRAIT] [/LANDSCAPE] "
         "[/?]\r\n"
         "\r\n"
         "/PORT:      Uses LPT/COM1-4, default is LPT1.\r\n"
         "/CPI:       Changes to 10, 17, or 20 CPI.\r\n"
         "/RESET      Resets printer to power-on defaults.\r\n"
         "/TEST       Starts printer self test.\r\n"
         "/FF         Formfeed paper.\r\n"
         "/FEED       Feed in paper from tray or an envelope.\r\n"
         "/DRAFT      Turn on draft printing.\r\n"
         "/LQ         Turn on LQ printing.\r\n"
         "/PORTRAIT   Print using Portrait orientation.\r\n"
         "/LANDSCAPE  Print using Landscape orientation.\r\n"
         "/?          This help description.\r\n";
}

}  // namespace tev::testing
