// --help for every example tool: the usage line on standard output and
// status 0, whatever else is on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;

TEST(ToolHelp, PrintsTheUsageLineAndSucceeds) {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    testing::ProcessOptions options;
    options.null_input = true;
    const testing::ProcessResult result = RunProcess(c.tool, c.args, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.usage);
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace tev
