// The help screen.
#include "command/help.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "command/banner.h"
#include "command/driver.h"
#include "platform/console/console.h"

namespace tev {
namespace {

// Every line after the banner; descriptions begin in column 13.
constexpr std::array<std::string_view, 17> kHelpLines = {
    "",
    "Changes DeskJet printing options.",
    "",
    "TEV [/PORT:LPT(1-3)|COM(1-4)] [/CPI:10|17|20] [/RESET] [/TEST] [/FF]",
    "    [/FEED:TRAY|ENVELOPE] [/DRAFT] [/LQ] [/PORTRAIT] [/LANDSCAPE] [/?]",
    "",
    "/PORT:      Uses LPT/COM1-4, default is LPT1.",
    "/CPI:       Changes to 10, 17, or 20 CPI.",
    "/RESET      Resets printer to power-on defaults.",
    "/TEST       Starts printer self test.",
    "/FF         Formfeed paper.",
    "/FEED       Feed in paper from tray or an envelope.",
    "/DRAFT      Turn on draft printing.",
    "/LQ         Turn on LQ printing.",
    "/PORTRAIT   Print using Portrait orientation.",
    "/LANDSCAPE  Print using Landscape orientation.",
    "/?          This help description.",
};

}  // namespace

void ShowHelp() {
  const std::string banner = BannerLine();
  std::array<std::string_view, kHelpLines.size() + 1> screen;
  screen[0] = banner;
  std::copy(kHelpLines.begin(), kHelpLines.end(), screen.begin() + 1);
  PrintLines(screen);
  EndProgram();
}

}  // namespace tev
