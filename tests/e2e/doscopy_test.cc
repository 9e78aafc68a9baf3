// doscopy end to end: the built tool on real files, its exit statuses and
// messages.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/run_process.h"
#include "tests/support/user_xattrs.h"

namespace tev {
namespace {

using testing::BuiltTool;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFileBytes;

std::string Bytes(std::size_t size, std::size_t ctrl_z_at = std::string::npos) {
  std::string bytes(size, 'x');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
  if (ctrl_z_at < size) bytes[ctrl_z_at] = 0x1A;
  return bytes;
}

TEST(Doscopy, CopiesUpToTheEndMark) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), Bytes(1500, 1399));
  WriteFileBytes(dir.File("dst"), Bytes(4000));
  const auto result =
      RunProcess(BuiltTool("doscopy"), {dir.File("src"), dir.File("dst")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), Bytes(1500, 1399).substr(0, 1400));
}

TEST(Doscopy, DosNamesRelativeToTheCurrentDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Notes"));
  WriteFileBytes(dir.File("Notes/readme.txt"), Bytes(513));
  testing::ProcessOptions in_dir;
  in_dir.directory = dir.path();
  const auto result = RunProcess(
      BuiltTool("doscopy"), {"NOTES\\README.TXT", "notes/COPY.TXT"}, in_dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(dir.File("Notes/COPY.TXT")), Bytes(513));
}

TEST(Doscopy, ErrorsExitWithTheirCodeAndMessage) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), Bytes(100));
  const struct {
    std::string from, to;
    int status;
    std::string message;
  } cases[] = {
      {dir.File("missing"), dir.File("dst"), 53,
       "doscopy: error 53: File not found\n"},
      {dir.File("src"), "/dev/full", 61, "doscopy: error 61: Disk full\n"},
      {dir.File("src"), "C:\\DEV\\FULL", 61, "doscopy: error 61: Disk full\n"},
      {dir.File("src"), dir.File("none/dst"), 76,
       "doscopy: error 76: Path not found\n"},
      {dir.File("src"), dir.path(), 75,
       "doscopy: error 75: Path/File access error\n"},
  };
  for (const auto& c : cases) {
    const auto result = RunProcess(BuiltTool("doscopy"), {c.from, c.to});
    EXPECT_EQ(result.status, c.status) << c.to;
    // The message, then a line naming the host file and the reason.
    EXPECT_EQ(result.err.substr(0, c.message.size()), c.message);
    EXPECT_NE(result.err.find('\n', c.message.size()), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("dst")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// The 8.3 alias that dosdir shows for the only entry matching `pattern`.
std::string AliasOf(const std::string& directory, const std::string& pattern) {
  testing::ProcessOptions in_dir;
  in_dir.directory = directory;
  const auto listing = RunProcess(BuiltTool("dosdir"), {pattern}, in_dir);
  EXPECT_EQ(listing.status, 0) << listing.err;
  return listing.out.substr(0, listing.out.find(' '));
}

TEST(Doscopy, RefusesToCopyAFileOntoItself) {
  TempDir dir;
  // A text file whose last block holds a Ctrl-Z: copied onto itself it
  // would be cut there.
  const std::string text =
      "first line\x1a"
      "second line, 3rd.";
  ASSERT_EQ(text.size(), 28u);
  WriteFileBytes(dir.File("notes.txt"), text);
  WriteFileBytes(dir.File("long notes.text"), text);
  ASSERT_EQ(link(dir.File("notes.txt").c_str(), dir.File("hard.txt").c_str()),
            0);
  ASSERT_EQ(symlink("notes.txt", dir.File("soft.txt").c_str()), 0);
  const std::string alias = AliasOf(dir.path(), "LONGNO*.*");
  ASSERT_EQ(alias.substr(0, 7), "LONGNO~");

  testing::ProcessOptions in_dir;
  in_dir.directory = dir.path();
  const struct {
    std::string from, to, file;
  } cases[] = {
      {"notes.txt", "notes.txt", "notes.txt"},
      {"notes.txt", "NOTES.TXT", "notes.txt"},
      {"long notes.text", alias, "long notes.text"},
      {"notes.txt", "hard.txt", "hard.txt"},
      {"notes.txt", "soft.txt", "soft.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " onto " + c.to);
    const auto result =
        RunProcess(BuiltTool("doscopy"), {c.from, c.to}, in_dir);
    EXPECT_EQ(result.status, 75);
    EXPECT_EQ(result.err,
              "doscopy: error 75: Path/File access error\n"
              "doscopy: " +
                  std::filesystem::canonical(dir.path()).string() + "/" +
                  c.file + ": a file cannot be copied onto itself\n");
    EXPECT_EQ(ReadFileBytes(dir.File("notes.txt")), text);
    EXPECT_EQ(ReadFileBytes(dir.File("long notes.text")), text);
  }
}

// A destination that names no host entry is made under the name as
// written: its 8.3 cut (LONGNAME.TXT, REPORTS8) is another file's name, and
// that file keeps its bytes. A name DOS reads as an existing one, by its
// letters in another case or by a closing point, still replaces that file.
TEST(Doscopy, NewDestinationNeverLandsOnTheFileOfItsShortName) {
  const struct {
    std::string existing, destination, written;
  } cases[] = {
      {"longname.txt", "longname_v2.txt", "longname_v2.txt"},
      {"LONGNAME.TXT", "longname_v2.txt", "longname_v2.txt"},
      {"reports8", "Reports8xyz", "Reports8xyz"},
      {"notes.txt", "NOTES.TXT", "notes.txt"},
      {"readme", "README.", "readme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination + " beside " + c.existing);
    TempDir dir;
    WriteFileBytes(dir.File("src"), "new");
    WriteFileBytes(dir.File(c.existing), "keep");
    testing::ProcessOptions in_dir;
    in_dir.directory = dir.path();
    const auto result =
        RunProcess(BuiltTool("doscopy"), {"src", c.destination}, in_dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(dir.File(c.written)), "new");
    if (c.written != c.existing) {
      EXPECT_EQ(ReadFileBytes(dir.File(c.existing)), "keep");
    }
  }
}

// A new name that DOS refuses (a character no DOS name holds, a second
// point) is refused with 76, and the note says why; nothing is made.
TEST(Doscopy, NewNameThatDosRefusesIsNotMade) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), "new");
  testing::ProcessOptions in_dir;
  in_dir.directory = dir.path();
  for (const std::string name : {"a+b.txt", "a;b.txt", "a.b.c"}) {
    const auto result = RunProcess(BuiltTool("doscopy"), {"src", name}, in_dir);
    EXPECT_EQ(result.status, 76) << name;
    EXPECT_EQ(result.err,
              "doscopy: error 76: Path not found\ndoscopy: " + name +
                  ": not a DOS name (a second point, or one of \" "
                  "+ , : ; < = > [ ] | or a control character)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
  }
}

// A symbolic link to a path that does not exist is not written through, as
// cp refuses it: nothing is made behind the link, the link stays.
TEST(Doscopy, DanglingLinkDestinationIsRefused) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), "new");
  std::filesystem::create_directory(dir.File("elsewhere"));
  ASSERT_EQ(symlink(dir.File("elsewhere/planted").c_str(),
                    dir.File("dangle").c_str()),
            0);
  const auto result =
      RunProcess(BuiltTool("doscopy"), {dir.File("src"), dir.File("dangle")});
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(result.err,
            "doscopy: error 75: Path/File access error\n"
            "doscopy: " +
                std::filesystem::canonical(dir.path()).string() +
                "/dangle: a symbolic link to nothing; not written through "
                "it\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere/planted")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangle")));
}

// Samba's read-only (01h in user.DOSATTRIB) on a file whose mode allows
// writing: DOS does not write it.
TEST(Doscopy, DestinationReadOnlyByItsStoredValueIsNotWritten) {
  TempDir dir;
  if (!testing::UserXattrsWork(dir.path())) {
    GTEST_SKIP() << "the temporary directory keeps no user xattrs";
  }
  WriteFileBytes(dir.File("src"), Bytes(100));
  WriteFileBytes(dir.File("dst"), "kept");
  ASSERT_EQ(setxattr(dir.File("dst").c_str(), "user.DOSATTRIB", "0x21", 4, 0),
            0);
  const auto result =
      RunProcess(BuiltTool("doscopy"), {dir.File("src"), dir.File("dst")});
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "kept");
}

TEST(Doscopy, WrongArgumentCountShowsUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"one"}, {"a", "b", "c"}}) {
    const auto result = RunProcess(BuiltTool("doscopy"), args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "usage: doscopy SOURCE DEST\n");
  }
}

}  // namespace
}  // namespace tev
