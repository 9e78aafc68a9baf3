// dosdir end to end: the listing's exact bytes and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;

// Runs dosdir as a separate process on temporary directories and compares its listing lines, exit
// status and error text byte for byte. The fixture builds a small tree with fixed times and modes,
// and its Run sets TZ to UTC, the zone SetMtime builds its times in, so the expected dates hold on
// any host. A file is stamped after it is written, since the write itself would set a new time.
// The alias test at the end builds its own directory of 2000 names and compares whole listings
// before and after one name is added and another removed.
void SetMtime(const std::string& path, int year, int month, int day, int hour,
              int minute, int second) {
  struct tm when = {};
  // tm counts years from 1900 and months from 0, so 1996 and 3 are stored as 96 and 2.
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  // timegm reads the fields as UTC whatever zone the test itself runs in; mktime would shift them
  // by the local offset.
  const std::time_t t = timegm(&when);
  timespec times[2] = {{t, 0}, {t, 0}};
  // A failed ASSERT leaves only this function: the caller goes on, with the test already marked as
  // failed.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Dosdir : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(temp_.File("readme.txt"), "hello world");
    // The odd second is deliberate input: DOS times count in steps of two seconds, so 59 is kept
    // as 29 steps and the listings show 13:45:58.
    SetMtime(temp_.File("readme.txt"), 1996, 3, 15, 13, 45, 59);
    testing::WriteFileBytes(temp_.File("DATA.BIN"), "");
    SetMtime(temp_.File("DATA.BIN"), 2000, 1, 1, 0, 0, 0);
    testing::WriteFileBytes(temp_.File("a long name.text"),
                            std::string(1234567, 'x'));
    SetMtime(temp_.File("a long name.text"), 2024, 12, 31, 23, 59, 58);
    // This entry and the directory below are in no expected "*.*" listing, so they show that
    // hidden names and directories are left out.
    testing::WriteFileBytes(temp_.File(".hidden"), "h");
    std::filesystem::create_directory(temp_.File("sub"));
    testing::WriteFileBytes(temp_.File("sub/inner.txt"), "12345");
    SetMtime(temp_.File("sub/inner.txt"), 1980, 1, 1, 0, 0, 0);
    // The mode is changed last, since the file must still be writable when its bytes go in. It
    // turns the attribute column from 20 to 21, the read-only bit 01 being added.
    ASSERT_EQ(chmod(temp_.File("sub/inner.txt").c_str(), 0444), 0);
  }

  testing::ProcessResult Run(const std::vector<std::string>& args) {
    testing::ProcessOptions options;
    options.env = {{"TZ", "UTC"}};
    options.directory = temp_.path();
    options.null_input = true;
    return RunProcess("dosdir", args, options);
  }

  // A new fixture object is made for each test, so every test gets a fresh tree and no change
  // carries over.
  testing::TempDir temp_;
};

TEST_F(Dosdir, ListsMatchingEntriesOneALine) {
  const testing::ProcessResult result = Run({"*.*"});
  EXPECT_EQ(result.status, 0);
  // The lines come sorted by alias, not in the order of creation. The name is padded to 13 columns
  // and the size set right in the next 10: README.TXT, 11 spaces and 11 make 23 characters.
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
  // A host path with forward slashes serves as a pattern too. The r and five question marks cover
  // the six letters of readme, and t* covers txt, whatever the case of the alias.
  EXPECT_EQ(Run({temp_.path() + "/r?????.t*"}).out,
            "README.TXT           11 1996-03-15 13:45:58 20\n");
  // Only the status is checked here; the table in the next test compares the lines shown without
  // an argument.
  EXPECT_EQ(Run({}).status, 0);  // no pattern: as *.*
}

// As DOS's DIR: a directory's name, a path that ends with a separator and
// a bare drive list the directory's entries.
TEST_F(Dosdir, ADirectoryListsItsEntries) {
  const std::string inner = "INNER.TXT             5 1980-01-01 00:00:00 21\n";
  const std::string top =
      "ALONGN~3.TEX    1234567 2024-12-31 23:59:58 20\n"
      "DATA.BIN              0 2000-01-01 00:00:00 20\n"
      "README.TXT           11 1996-03-15 13:45:58 20\n";
  // Each spelling must give exactly one of the two listings: SUB\..\SUB ends in the subdirectory,
  // while SUB\.. comes back to the top.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"SUB"}, inner},
      {{"sub"}, inner},
      {{"sub/"}, inner},
      {{"c:SUB\\"}, inner},
      {{"SUB\\..\\SUB"}, inner},
      {{"."}, top},
      {{"SUB\\.."}, top},
      {{"C:"}, top},
      {{}, top},
  };
  for (const auto& c : cases) {
    const testing::ProcessResult result = Run(c.args);
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(result.status, 0) << shown << result.err;
    EXPECT_EQ(result.out, c.out) << shown;
  }
}

TEST_F(Dosdir, NothingMatchedExitsOne) {
  // A lone * matches names without an extension only. The visible files here all have one, so it
  // finds nothing, just as the unknown extension and the absent name do. A search that finds
  // nothing ends with 1 and no message, unlike the DOS errors tested below.
  for (const char* pattern : {"*.XYZ", "*", "SUB\\NONE.TXT"}) {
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
      {"NODIR\\*.*", 3, "dosdir: NODIR\\*.*: DOS error 3: Path not found\n"},
      // A file on the way is no directory either.
      {"readme.txt\\*.*", 3,
       "dosdir: readme.txt\\*.*: DOS error 3: Path not found\n"},
      {"Q:*.*", 15, "dosdir: Q:*.*: DOS error 15: Invalid drive\n"},
      {"q:\\sub\\*.*", 15,
       "dosdir: q:\\sub\\*.*: DOS error 15: Invalid drive\n"},
      // A directory named alone is searched as DIR\*.*; the message names
      // it as typed.
      {"Q:", 15, "dosdir: Q:: DOS error 15: Invalid drive\n"},
  };
  for (const auto& c : cases) {
    const testing::ProcessResult result = Run({c.pattern});
    // The exit status is the DOS error code itself, 3 or 15, so it differs from the 1 of an empty
    // search.
    EXPECT_EQ(result.status, c.status) << c.pattern;
    EXPECT_EQ(result.out, "") << c.pattern;
    EXPECT_EQ(result.err, c.err) << c.pattern;
  }
}

}  // namespace
}  // namespace tev

namespace tev {
namespace {

// The listing of a real directory of report 0001.txt ... report 2000.txt,
// one name added and one taken away.
TEST(DosdirAliases, ANewOrGoneFileMovesNoOtherAlias) {
  testing::TempDir temp;
  std::filesystem::create_directory(temp.File("reports"));
  for (int i = 1; i <= 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "reports/report %04d.txt", i);
    testing::WriteFileBytes(temp.File(name), "");
    // One time and size for all files leaves the alias as the only difference between lines, so
    // comparing lines compares aliases.
    SetMtime(temp.File(name), 2020, 1, 1, 0, 0, 0);
  }
  auto list = [&](const std::string& pattern) {
    testing::ProcessOptions options;
    options.env = {{"TZ", "UTC"}};
    options.directory = temp.path();
    options.null_input = true;
    return RunProcess("dosdir", {pattern}, options).out;
  };
  auto lines = [](const std::string& text) {
    std::vector<std::string> all;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      all.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return all;
  };
  // Takes one line out; false when it is not there.
  auto take = [](std::vector<std::string>& all, const std::string& line) {
    auto at = std::find(all.begin(), all.end(), line);
    if (at == all.end()) return false;
    all.erase(at);
    return true;
  };
  const std::vector<std::string> before = lines(list("REPORTS\\*.*"));
  ASSERT_EQ(before.size(), 2000u);
  // An alias taken from the listing must also work as a pattern. Twelve characters are the whole
  // alias: six letters, ~1, the point and the extension.
  EXPECT_EQ(list("REPORTS\\REPORT~1.TXT").substr(0, 12), "REPORT~1.TXT");
  EXPECT_EQ(list("REPORTS\\RE678E~1.TXT").substr(0, 12), "RE678E~1.TXT");

  // A new name: every earlier line is still there, and one more.
  testing::WriteFileBytes(temp.File("reports/report 2001.txt"), "");
  SetMtime(temp.File("reports/report 2001.txt"), 2020, 1, 1, 0, 0, 0);
  std::vector<std::string> after = lines(list("REPORTS\\*.*"));
  ASSERT_EQ(after.size(), 2001u);
  const std::string added = "RE1E25~1.TXT          0 2020-01-01 00:00:00 20";
  EXPECT_TRUE(take(after, added));
  // With the new line taken out, both the content and the order must equal the first listing, so
  // one alias that moved would fail here.
  EXPECT_EQ(after, before);

  // A gone name that held no familiar alias: the others stay.
  std::filesystem::remove(temp.File("reports/report 0500.txt"));
  after = lines(list("REPORTS\\*.*"));
  const std::string gone = "RE9D9F~1.TXT          0 2020-01-01 00:00:00 20";
  // The 2001 file is still on disk, so each side loses one line: the removed file's from the old
  // listing, the added file's from the new one. Both must then hold the same 1999 lines.
  std::vector<std::string> expected = before;
  EXPECT_TRUE(take(expected, gone));
  EXPECT_TRUE(take(after, added));
  EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace tev
