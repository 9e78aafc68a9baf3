// dosattrib end to end: showing and changing the four flags.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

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

TEST_F(Dosattrib, ExitsWithDosErrorCode) {
  testing::ProcessResult result = Run({"MISSING.TXT"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Run({"+R", "NODIR\\X.TXT"}).status, 3);
  EXPECT_EQ(Run({"Q:\\X.TXT"}).status, 15);
}

TEST_F(Dosattrib, RefusesUnknownFlagsBeforeTouchingTheFile) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"+R", "+X", "NOTES.TXT"}, {"R", "NOTES.TXT"}, {}}) {
    const testing::ProcessResult result = Run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("usage: dosattrib"), std::string::npos);
  }
  EXPECT_EQ(Mode(), 0644);
}

}  // namespace
}  // namespace tev
