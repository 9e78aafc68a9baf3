// --help and --version for every tool, anywhere on the command line: the
// help or the version line on standard output and status 0; an option a
// tool does not have is refused with a pointer to --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;

// Runs the tools as child processes and compares their exit status, standard output and standard
// error with literal text, so a change of wording in a tool has to be made here too. The first
// three tests are tables or loops that go through RunTool, which gives the child null input and no
// other special option. The last test starts a shell instead, because it needs the tool's standard
// output redirected.
testing::ProcessResult RunTool(const std::string& tool,
                               const std::vector<std::string>& args) {
  testing::ProcessOptions options;
  options.null_input = true;
  return RunProcess(tool, args, options);
}

TEST(ToolHelp, HelpShowsUsageOptionsAndTheManualPage) {
  // The rows also fix precedence: with --version before --help, pcldump is still expected to print
  // its usage.
  const struct {
    std::string tool;
    std::vector<std::string> args;
    std::string usage;
  } cases[] = {
      {"dosdir", {"--help"}, "usage: dosdir [PATTERN]\n"},
      {"dosdir", {"*.*", "--help"}, "usage: dosdir [PATTERN]\n"},
      {"dosattrib",
       {"--help"},
       "usage: dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE\n"},
      {"dosattrib",
       {"+R", "--help"},
       "usage: dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE\n"},
      {"doscopy", {"--help"}, "usage: doscopy SOURCE DEST\n"},
      {"dosfree", {"--help"}, "usage: dosfree [DRIVE]\n"},
      {"pcldump", {"--help"}, "usage: pcldump [FILE]\n"},
      {"pcldump", {"--version", "--help"}, "usage: pcldump [FILE]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args.front());
    const testing::ProcessResult result = RunTool(c.tool, c.args);
    EXPECT_EQ(result.status, 0);
    // Head and tail are compared apart, which leaves the text between them free for each tool;
    // only dosfree is compared whole, below.
    EXPECT_EQ(result.out.substr(0, c.usage.size()), c.usage);
    const std::string tail =
        "  --help     show this help and end\n"
        "  --version  show the version and end\n\n"
        "See man " +
        c.tool + " for the details.\n";
    // This has to be an ASSERT: with output shorter than the tail, the unsigned subtraction below
    // would wrap and substr would throw.
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
    EXPECT_EQ(result.err, "");
  }
  // One whole, as a user reads it.
  EXPECT_EQ(RunTool("dosfree", {"--help"}).out,
            "usage: dosfree [DRIVE]\n"
            "Shows a DOS drive's free space and allocation, one field a line "
            "as\n"
            "\"Name: value\".\n"
            "\n"
            "  DRIVE      a drive letter, as C, c: or C:\\ (default: the "
            "current drive)\n"
            "  --help     show this help and end\n"
            "  --version  show the version and end\n"
            "\n"
            "See man dosfree for the details.\n");
}

TEST(ToolHelp, VersionLineForEveryTool) {
  for (const std::string tool :
       {"dosdir", "dosattrib", "doscopy", "dosfree", "pcldump"}) {
    SCOPED_TRACE(tool);
    // The first element spells out its type so that the list's element type can be deduced; the
    // second, a bare braced list, then converts to it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"A.TXT", "--version"}}) {
      const testing::ProcessResult result = RunTool(tool, args);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.out, tool + " (TEV) 1.46\n");
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(ToolHelp, UnknownOptionPointsAtHelp) {
  const struct {
    std::string tool;
    std::vector<std::string> args;
  } cases[] = {
      {"dosdir", {"-h"}},
      {"pcldump", {"-h"}},
      {"pcldump", {"--verbose"}},
      {"doscopy", {"-h", "B.TXT"}},
      {"doscopy", {"A.TXT", "--force"}},
  };
  for (const auto& c : cases) {
    // Picks the argument that the message must name: {"-h", "B.TXT"} gives -h, {"A.TXT",
    // "--force"} gives --force. The first argument must not be an empty string, as front() is
    // called on it.
    const std::string& option =
        c.args.front().front() == '-' ? c.args.front() : c.args.back();
    SCOPED_TRACE(c.tool + " " + option);
    const testing::ProcessResult result = RunTool(c.tool, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.tool + ": unknown option " + option + "; see " +
                              c.tool + " --help\n");
  }
}

TEST(ToolHelp, AnOutputThatRefusesTheHelpFails) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // The words after the script become $0 and $1, so path and option need no quoting inside it.
    // With exec the tool replaces the shell, and the status is the tool's own. Writes to /dev/full
    // fail with ENOSPC, whose text ends the expected message.
    const testing::ProcessResult result =
        RunProcess("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full",
                               testing::BuiltTool("dosdir"), option});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "dosdir: standard output: No space left on device\n");
  }
}

}  // namespace
}  // namespace tev
