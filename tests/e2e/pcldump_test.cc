// pcldump as a user runs it: from a file, from standard input, and the
// failures it reports.
#include <gtest/gtest.h>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;
using testing::TempDir;

testing::ProcessOptions WithInput(std::string input) {
  testing::ProcessOptions options;
  options.input = std::move(input);
  return options;
}

testing::ProcessOptions WithNullInput() {
  testing::ProcessOptions options;
  options.null_input = true;
  return options;
}

constexpr char kJob[] = "\x1b&l1O\r\n\x0c\r\n";
constexpr char kJobDump[] =
    "00000000  1B 26 6C 31 4F           ESC &l1O - landscape\n"
    "00000005  0D                       CR - carriage return\n"
    "00000006  0A                       LF - line feed\n"
    "00000007  0C                       FF - form feed\n"
    "00000008  0D                       CR - carriage return\n"
    "00000009  0A                       LF - line feed\n";

TEST(Pcldump, ReadsAFileOrStandardInput) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("job.prn"), kJob);
  auto from_file = RunProcess("pcldump", {dir.File("job.prn")});
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_file.out, kJobDump);
  EXPECT_EQ(from_file.err, "");
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    auto from_input = RunProcess("pcldump", args, WithInput(kJob));
    EXPECT_EQ(from_input.status, 0);
    EXPECT_EQ(from_input.out, kJobDump);
  }
  auto empty = RunProcess("pcldump", {}, WithNullInput());
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

TEST(Pcldump, FailsWithAMessageWhenTheInputCannotBeRead) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{dir.File("absent.prn")},
       "pcldump: " + dir.File("absent.prn") + ": No such file or directory\n"},
      {{dir.path()}, "pcldump: " + dir.path() + ": Is a directory\n"},
      {{"a.prn", "b.prn"}, "usage: pcldump [FILE]\n"},
  };
  for (const Case& c : cases) {
    auto result = RunProcess("pcldump", c.args, WithNullInput());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(Pcldump, ReportsAnOutputThatCannotBeWritten) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("job.prn"), kJob);
  auto result = RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full",
                  testing::BuiltTool("pcldump"), dir.File("job.prn")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "pcldump: standard output: No space left on device\n");
}

}  // namespace
}  // namespace tev
