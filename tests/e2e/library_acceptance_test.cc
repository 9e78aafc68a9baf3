// The example tools together, run as separate processes on one directory:
// what one run shows, the next takes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFileBytes;

// Chains dosdir, doscopy and dosattrib on one temporary directory, each as its own process, so
// that only the files on disk link one run to the next. One test takes the aliases dosdir prints
// and hands them to the other two tools; the other checks how dosdir prints sizes around the
// limits of 31 and 32 bits.
class ToolsTogether : public ::testing::Test {
 protected:
  ProcessResult Run(const std::string& tool,
                    const std::vector<std::string>& args) {
    ProcessOptions options;
    options.directory = temp_.path();
    options.null_input = true;
    return RunProcess(tool, args, options);
  }

  // The names dosdir shows, in its order.
  std::vector<std::string> ListedNames(const std::string& pattern) {
    const ProcessResult listing = Run("dosdir", {pattern});
    EXPECT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < listing.out.size();) {
      const std::size_t end = listing.out.find('\n', at);
      // An alias holds no space, so it ends at the first one after the start of the line.
      names.push_back(listing.out.substr(at, listing.out.find(' ', at) - at));
      at = end == std::string::npos ? listing.out.size() : end + 1;
    }
    return names;
  }

  TempDir temp_;
};

TEST_F(ToolsTogether, AliasesShownByOneRunNameTheSameFilesInTheNext) {
  const struct {
    const char* host_name;
    const char* contents;
  } files[] = {
      {"Quarterly Report.draft.txt", "draft"},
      {"Quarterly Report.final.txt", "final"},
      {"quarterly.summary", "summary"},
  };
  // All three names begin with the same six letters, so their aliases compete for QUARTE~ and must
  // be told apart by what follows it.
  for (const auto& f : files)
    WriteFileBytes(temp_.File(f.host_name), f.contents);

  const std::vector<std::string> names = ListedNames("QUARTE~*.*");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(ListedNames("*.*"), names);  // the same in a later run
  for (const std::string& alias : names) {
    SCOPED_TRACE(alias);
    ASSERT_EQ(Run("doscopy", {alias, "COPY.TMP"}).status, 0);
    const std::string copied = testing::ReadFileBytes(temp_.File("COPY.TMP"));
    // Removed so that each round starts without the destination and a stale copy cannot pass for a
    // new one.
    std::filesystem::remove(temp_.File("COPY.TMP"));
    int matches = 0;
    // The three contents differ, so exactly one match proves that the alias led to one of these
    // files and its bytes arrived whole.
    for (const auto& f : files) matches += copied == f.contents;
    EXPECT_EQ(matches, 1) << copied;
    const ProcessResult flags = Run("dosattrib", {alias});
    EXPECT_EQ(flags.status, 0);
    EXPECT_EQ(flags.out, "---A " + alias + "\n");
  }
}

TEST_F(ToolsTogether, SizesFromTwoGibibytesOnShowUnsignedAndSaturate) {
  // 2147483648 would turn negative as a signed 32-bit number. 5368709120 would wrap to 1073741824
  // if cut to 32 bits; it is shown as the largest value, 4294967295, instead.
  const struct {
    const char* name;
    std::uintmax_t size;
    const char* shown;
  } cases[] = {
      {"LAST.BIN", 2147483647u, "2147483647"},
      {"TWO.BIN", 2147483648u, "2147483648"},
      {"FOUR.BIN", 4294967295u, "4294967295"},
      {"FIVE.BIN", 5368709120u, "4294967295"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file must exist before resize_file can extend it.
    WriteFileBytes(temp_.File(c.name), "");
    std::filesystem::resize_file(temp_.File(c.name), c.size);  // sparse
    const ProcessResult listing = Run("dosdir", {c.name});
    EXPECT_EQ(listing.status, 0);
    // The name is filled up to 13 columns and each size shown has ten digits, so 23 characters
    // reach exactly to the end of the size.
    EXPECT_EQ(listing.out.substr(0, 23),
              std::string(c.name) + std::string(13 - std::strlen(c.name), ' ') +
                  c.shown);
  }
}

}  // namespace
}  // namespace tev
