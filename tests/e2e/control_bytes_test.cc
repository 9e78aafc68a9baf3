// Names, paths and values that hold control bytes, printed by tev and the
// tools: on a terminal every such byte is shown as '?', so that an escape
// sequence in a file name cannot act on the screen; into a pipe the bytes
// stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_process.h"

namespace tev::testing {
namespace {

struct ControlCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::string raw;    // what the program prints into a pipe
  std::string shown;  // what it shows on a terminal instead
};

// ESC [2J clears the screen, OSC 0 ... BEL sets the window title, and the
// lone byte 9B is CSI to a terminal that takes 8-bit controls.
std::vector<ControlCase> Cases(const TempDir& dir) {
  const std::string csi_name = dir.File(
      "c\x9b"
      "2J");
  WriteFileBytes(csi_name, "x");
  WriteFileBytes(dir.File("source"), "x");
  return {
      {"tev's bad switch",
       "tev",
       {"/\x1b[2J"},
       {{"TEV_LPT1", dir.File("LPT1")}},
       "Unknown command switch: /\x1b[2J",
       "Unknown command switch: /?[2J"},
      {"tev's port message",
       "tev",
       {"/RESET"},
       {{"TEV_LPT1", dir.File("no\x1b]0;T\a/LPT1")}},
       "no\x1b]0;T\a/LPT1: No such file or directory",
       "no?]0;T?/LPT1: No such file or directory"},
      {"dosattrib's listing",
       "dosattrib",
       {csi_name},
       {},
       "---A " + csi_name + "\n",
       "---A " + dir.File("c?2J")},
      {"dosattrib's error",
       "dosattrib",
       {dir.File("n\x1b[2Jx")},
       {},
       "n\x1b[2Jx: DOS error 3",
       "n?[2Jx: DOS error 3"},
      {"dosdir's error",
       "dosdir",
       {"NO\x1b[2J\\*.*"},
       {},
       "NO\x1b[2J\\*.*: DOS error 3",
       "NO?[2J\\*.*: DOS error 3"},
      {"dosattrib's refused flag",
       "dosattrib",
       {"+\x1b[2J", "a.txt"},
       {},
       "+\x1b[2J: not a flag",
       "+?[2J: not a flag"},
      {"an unknown option",
       "pcldump",
       {"-\x1b[2J"},
       {},
       "unknown option -\x1b[2J;",
       "unknown option -?[2J;"},
      {"doscopy's message",
       "doscopy",
       {dir.File("source"), dir.File("no\x1b[2Jdir/copy")},
       {},
       "no\x1b[2Jdir/copy",
       "no?[2Jdir/copy"},
  };
}

TEST(ControlBytes, AreShownSafelyOnATerminal) {
  TempDir dir;
  for (const ControlCase& c : Cases(dir)) {
    PseudoTerminal terminal;
    terminal.MakeOutputRaw();
    const TerminalResult run =
        RunInTerminal(terminal, c.program, c.args, c.env, {}, {}, 10000);
    ASSERT_FALSE(run.timed_out) << c.name;
    EXPECT_NE(run.screen.find(c.shown), std::string::npos)
        << c.name << ": " << run.screen;
    // tev's report clears the screen itself; no other control may show.
    std::string screen = run.screen;
    const std::string clear = "\x1b[H\x1b[2J";
    for (std::size_t at; (at = screen.find(clear)) != std::string::npos;) {
      screen.erase(at, clear.size());
    }
    EXPECT_EQ(screen.find_first_of("\x1b\a\x9b"), std::string::npos)
        << c.name << ": " << run.screen;
  }
}

TEST(ControlBytes, ReachAPipeAsTheyAre) {
  TempDir dir;
  for (const ControlCase& c : Cases(dir)) {
    ProcessOptions options;
    options.env = c.env;
    options.null_input = true;
    const ProcessResult run = RunProcess(c.program, c.args, options);
    ASSERT_FALSE(run.timed_out) << c.name;
    EXPECT_NE((run.out + run.err).find(c.raw), std::string::npos)
        << c.name << ": " << run.out << run.err;
  }
}

}  // namespace
}  // namespace tev::testing
