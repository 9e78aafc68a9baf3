// dosdir end to end: the listing's exact bytes and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;

void SetMtime(const std::string& path, int year, int month, int day, int hour,
              int minute, int second) {
  struct tm when = {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  const std::time_t t = timegm(&when);
  timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Dosdir : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(temp_.File("readme.txt"), "hello world");
    SetMtime(temp_.File("readme.txt"), 1996, 3, 15, 13, 45, 59);
    testing::WriteFileBytes(temp_.File("DATA.BIN"), "");
    SetMtime(temp_.File("DATA.BIN"), 2000, 1, 1, 0, 0, 0);
    testing::WriteFileBytes(temp_.File("a long name.text"),
                            std::string(1234567, 'x'));
    SetMtime(temp_.File("a long name.text"), 2024, 12, 31, 23, 59, 58);
    testing::WriteFileBytes(temp_.File(".hidden"), "h");
    std::filesystem::create_directory(temp_.File("sub"));
    testing::WriteFileBytes(temp_.File("sub/inner.txt"), "12345");
    SetMtime(temp_.File("sub/inner.txt"), 1980, 1, 1, 0, 0, 0);
    ASSERT_EQ(chmod(temp_.File("sub/inner.txt").c_str(), 0444), 0);
  }

  testing::ProcessResult Run(const std::vector<std::string>& args) {
    testing::ProcessOptions options;
    options.env = {{"TZ", "UTC"}};
    options.directory = temp_.path();
    options.null_input = true;
    return RunProcess("dosdir", args, options);
  }

  testing::TempDir temp_;
};

TEST_F(Dosdir, ListsMatchingEntriesOneALine) {
  const testing::ProcessResult result = Run({"*.*"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "ALONGN~3.TEX    1234567 2024-12-31 23:59:58 20\n"
            "DATA.BIN              0 2000-01-01 00:00:00 20\n"
            "README.TXT           11 1996-03-15 13:45:58 20\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(Dosdir, PatternsArePathsWithWildcards) {
  EXPECT_EQ(Run({"c:sub\\*.TXT"}).out,
            "INNER.TXT             5 1980-01-01 00:00:00 21\n");
  EXPECT_EQ(Run({"SUB/inner.*"}).out,
            "INNER.TXT             5 1980-01-01 00:00:00 21\n");
  EXPECT_EQ(Run({temp_.path() + "/r?????.t*"}).out,
            "README.TXT           11 1996-03-15 13:45:58 20\n");
  EXPECT_EQ(Run({}).status, 0);  // no pattern: as *.*
}

TEST_F(Dosdir, NothingMatchedExitsOne) {
  for (const char* pattern : {"*.XYZ", "*", "SUB", "SUB\\NONE.TXT"}) {
    const testing::ProcessResult result = Run({pattern});
    EXPECT_EQ(result.status, 1) << pattern;
    EXPECT_EQ(result.out, "") << pattern;
    EXPECT_EQ(result.err, "") << pattern;
  }
}

TEST_F(Dosdir, MissingDirectoryOrDriveEndsWithDosCode) {
  const struct {
    std::string pattern;
    int status;
    std::string err;
  } cases[] = {
      {"NODIR\\*.*", 3, "dosdir: error 3: Path not found\n"},
      // A file on the way is no directory either.
      {"readme.txt\\*.*", 3, "dosdir: error 3: Path not found\n"},
      {"Q:*.*", 15, "dosdir: error 15: Invalid drive\n"},
      {"q:\\sub\\*.*", 15, "dosdir: error 15: Invalid drive\n"},
  };
  for (const auto& c : cases) {
    const testing::ProcessResult result = Run({c.pattern});
    EXPECT_EQ(result.status, c.status) << c.pattern;
    EXPECT_EQ(result.out, "") << c.pattern;
    EXPECT_EQ(result.err, c.err) << c.pattern;
  }
}

}  // namespace
}  // namespace tev
