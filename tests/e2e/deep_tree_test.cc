// The tools in a working directory whose absolute path is longer than the
// host's PATH_MAX: DOS names there reach the same files as host names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;

// 24 directories of 200 characters below a temporary directory, entered one
// by one (no path that long can be named whole), with a file at the bottom.
class DeepTree : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saved_, 0);
    ASSERT_EQ(chdir(temp_.path().c_str()), 0);
    const std::string level(200, 'd');
    for (int i = 0; i < 24; ++i) {
      ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
      ASSERT_EQ(chdir(level.c_str()), 0);
    }
    ASSERT_GT(std::filesystem::current_path().string().size(),
              std::size_t{PATH_MAX});
    testing::WriteFileBytes("notes.txt", "deep notes\r\n");
    testing::WriteFileBytes("a long name.text", "long\n");
  }
  void TearDown() override {
    fchdir(saved_);
    close(saved_);
    // rm walks a tree by descriptors too.
    std::system(("rm -rf '" + temp_.path() + "/" + std::string(200, 'd') + "'")
                    .c_str());
  }

  // Runs a tool in the deep directory (the test's own working directory),
  // or in `directory`.
  testing::ProcessResult Run(const std::string& tool,
                             const std::vector<std::string>& args,
                             const std::string& directory = "") {
    testing::ProcessOptions options;
    options.directory = directory;
    options.env = {{"TZ", "UTC"}};
    options.null_input = true;
    return RunProcess(tool, args, options);
  }

  testing::TempDir temp_;
  int saved_ = -1;
};

TEST_F(DeepTree, EveryToolFindsTheFilesThere) {
  testing::ProcessResult listed = Run("dosdir", {"*.TXT"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, 23), "NOTES.TXT            12");
  listed = Run("dosdir", {"ALONGN~3.TEX"});
  EXPECT_EQ(listed.out.substr(0, 12), "ALONGN~3.TEX") << listed.err;

  EXPECT_EQ(Run("dosattrib", {"NOTES.TXT"}).out, "---A NOTES.TXT\n");
  EXPECT_EQ(Run("dosattrib", {"+R", "notes.txt"}).status, 0);
  struct stat st;
  ASSERT_EQ(stat("notes.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(Run("dosattrib", {"NOTES.TXT"}).out, "R--A NOTES.TXT\n");

  testing::ProcessResult copied = Run("doscopy", {"NOTES.TXT", "copy.txt"});
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(testing::ReadFileBytes("copy.txt"), "deep notes\r\n");
  copied = Run("doscopy", {"ALONGN~3.TEX", "..\\long.txt"});
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(testing::ReadFileBytes("../long.txt"), "long\n");
}

// From the top of the tree the path down is longer than the host takes
// whole: every tool takes it as a pattern or a name.
TEST_F(DeepTree, EveryToolTakesAPathLongerThanTheHostTakesWhole) {
  std::string down;
  for (int i = 0; i < 24; ++i) down += std::string(200, 'd') + "\\";
  ASSERT_GT(down.size(), std::size_t{4096});
  const std::string top = temp_.path();
  testing::ProcessResult listed = Run("dosdir", {down + "*.TXT"}, top);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, 23), "NOTES.TXT            12");
  testing::ProcessResult attributes =
      Run("dosattrib", {"+R", down + "NOTES.TXT"}, top);
  EXPECT_EQ(attributes.status, 0) << attributes.err;
  struct stat st;
  ASSERT_EQ(stat("notes.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  attributes = Run("dosattrib", {down + "NOTES.TXT"}, top);
  EXPECT_EQ(attributes.out, "R--A " + down + "NOTES.TXT\n") << attributes.err;
  testing::ProcessResult copied =
      Run("doscopy", {down + "NOTES.TXT", down + "COPY.TXT"}, top);
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(testing::ReadFileBytes("COPY.TXT"), "deep notes\r\n");
}

}  // namespace
}  // namespace tev
