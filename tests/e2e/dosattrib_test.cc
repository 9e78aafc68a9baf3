// dosattrib end to end: showing and changing the four flags.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/support/run_process.h"
#include "tests/support/user_xattrs.h"

namespace tev {
namespace {

using testing::RunProcess;

class Dosattrib : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(temp_.File("Notes.txt"), "n");
    chmod(temp_.File("Notes.txt").c_str(), 0644);
  }
  testing::ProcessResult Run(const std::vector<std::string>& args) {
    testing::ProcessOptions options;
    options.directory = temp_.path();
    options.null_input = true;
    return RunProcess("dosattrib", args, options);
  }
  mode_t Mode() {
    struct stat st;
    EXPECT_EQ(stat(temp_.File("Notes.txt").c_str(), &st), 0);
    return st.st_mode & 0777;
  }
  testing::TempDir temp_;
};

TEST_F(Dosattrib, ShowsTheFourFlags) {
  const testing::ProcessResult result = Run({"NOTES.TXT"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "---A NOTES.TXT\n");
}

// Started with standard input and output closed, dosattrib opens a
// write-only file (as its owner, who cannot read it) for the attribute
// lock; that descriptor must not be the one its listing goes to.
TEST_F(Dosattrib, FileItOpensNeverBecomesItsStandardOutput) {
  const std::string file = temp_.File("wo.txt");
  testing::WriteFileBytes(file, "hello\n");
  ASSERT_EQ(chmod(file.c_str(), 0200), 0);
  testing::ProcessOptions options;
  options.directory = temp_.path();
  options.closed = {0, 1};
  std::string program = testing::BuiltTool("dosattrib");
  std::vector<std::string> args = {"wo.txt"};
  if (geteuid() == 0) {
    // Root may read any file: the run is an unprivileged owner's.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(temp_.path().c_str(), 0755), 0);
    args.insert(args.begin(),
                {"--reuid=65534", "--regid=65534", "--clear-groups", program});
    program = "/usr/bin/setpriv";
  }
  const testing::ProcessResult result = RunProcess(program, args, options);
  EXPECT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(testing::ReadFileBytes(file), "hello\n");
}

TEST_F(Dosattrib, ChangesFlagsAndKeepsTheOthers) {
  if (!testing::UserXattrsWork(temp_.path())) {
    GTEST_SKIP() << "the temporary directory keeps no user xattrs";
  }
  testing::ProcessResult result = Run({"+R", "+h", "notes.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Mode(), 0444);
  EXPECT_EQ(Run({"notes.txt"}).out, "RH-A notes.txt\n");
  char value[32] = {};
  ASSERT_GT(getxattr(temp_.File("Notes.txt").c_str(), "user.DOSATTRIB", value,
                     sizeof value - 1),
            0);
  EXPECT_STREQ(value, "0x23");  // read-only is stored too, for Samba

  EXPECT_EQ(Run({"-R", "-A", "+S", "NOTES.TXT"}).status, 0);
  EXPECT_EQ(Mode(), 0644);
  EXPECT_EQ(Run({"NOTES.TXT"}).out, "-HS- NOTES.TXT\n");
}

TEST_F(Dosattrib, ExitsWithDosErrorCodeAndItsText) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"MISSING.TXT"},
       2,
       "dosattrib: MISSING.TXT: DOS error 2: File not found\n"},
      {{"+R", "NODIR\\X.TXT"},
       3,
       "dosattrib: NODIR\\X.TXT: DOS error 3: Path not found\n"},
      {{"Q:\\X.TXT"},
       15,
       "dosattrib: Q:\\X.TXT: DOS error 15: Invalid drive\n"},
  };
  for (const auto& c : cases) {
    const testing::ProcessResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(Dosattrib, RefusesUnknownFlagsOrNoFileBeforeTouchingIt) {
  const std::string usage =
      "usage: dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE\n";
  const std::string flags =
      ": not a flag; the flags are +R -R +H -H +S -S +A -A\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // A word before the file that is no flag is named.
      {{"+R", "+X", "NOTES.TXT"}, "dosattrib: +X" + flags + usage},
      {{"R", "NOTES.TXT"}, "dosattrib: R" + flags + usage},
      {{"+R", "-H", "--", "NOTES.TXT"}, "dosattrib: --" + flags + usage},
      // No file, or a flag in its place.
      {{}, usage},
      {{"+R"}, usage},
      {{"-a"}, usage},
      {{"+R", "-H"}, usage},
  };
  for (const auto& c : cases) {
    const testing::ProcessResult result = Run(c.args);
    EXPECT_EQ(result.status, 1) << c.args.size();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(Mode(), 0644);
}

}  // namespace
}  // namespace tev
