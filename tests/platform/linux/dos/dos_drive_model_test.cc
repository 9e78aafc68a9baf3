// The drive model and path resolution on a real temporary directory tree.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/dos/dos_names.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/host_directory.h"
#include "platform/linux/dos/host_dos.h"
#include "tests/support/run_process.h"

namespace tev::dos {
namespace {

// Whether the directory was opened for reading while `run` ran: inotify
// sees such an open of the directory itself, while the walk's O_PATH opens
// and a lookup's stat calls make no event.
bool ReadDuring(const std::string& directory,
                const std::function<void()>& run) {
  // Non-blocking, because an empty queue has to make the read below fail at once; a blocking
  // descriptor would hang the test when nothing was opened.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  // The watch must stand before `run` starts. It also reports opens of the entries inside the
  // directory, so `run` may not open a file there if the answer is to mean that the directory
  // itself was read.
  EXPECT_GE(inotify_add_watch(fd, directory.c_str(), IN_OPEN | IN_ACCESS), 0);
  run();
  // One queued event is enough for the answer, so the events are counted as bytes and not parsed.
  alignas(inotify_event) char events[4096];
  const ssize_t got = read(fd, events, sizeof events);
  close(fd);
  return got > 0;
}

// Gives each test a small host tree with the drive model's current directory at its top. Drive
// state and working directory belong to the whole process, so both are put back after each test.
class DriveModel : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    // Symbolic links are resolved here because the tests compare root_ with the process's working
    // directory, which the kernel reports without links.
    root_ = std::filesystem::canonical(temp_.path()).string();
    std::filesystem::create_directories(root_ + "/Docs/Sub");
    std::filesystem::create_directories(root_ + "/longdirectoryname");
    testing::WriteFileBytes(root_ + "/Docs/readme.txt", "x");
    testing::WriteFileBytes(root_ + "/Docs/report.final.txt", "x");
    // The tests' relative DOS paths start from this directory; without the change they would
    // resolve against wherever the test program was started.
    ASSERT_TRUE(ChangeDirectory(root_).ok());
  }
  void TearDown() override {
    // The process moves back before the reset, since a reset model takes its current directory
    // from the process. It also leaves the temporary tree before temp_ removes it.
    std::filesystem::current_path(saved_);
    ResetDrives();
  }

  // Folds success and failure into one string, the host path or "error N", so that a table can
  // list both kinds of outcome in one column.
  std::string Resolve(std::string_view path, FinalComponent final_component =
                                                 FinalComponent::kMustExist) {
    DosResult<std::string> result = ResolvePath(path, final_component);
    return result.ok() ? *result : "error " + std::to_string(result.error());
  }

  testing::TempDir temp_;
  std::string root_;
  std::filesystem::path saved_;
};

TEST_F(DriveModel, OnlyDriveCExistsAndIsCurrent) {
  EXPECT_EQ(CurrentDrive(), kDriveC);
  EXPECT_FALSE(SetCurrentDrive(kDriveA));
  EXPECT_FALSE(SetCurrentDrive(3));
  EXPECT_TRUE(SetCurrentDrive(kDriveC));
  EXPECT_EQ(CurrentDrive(), kDriveC);
  EXPECT_EQ(CurrentDirectory(kDriveA).error(), kDosInvalidDrive);
  EXPECT_EQ(ResolvePath("D:\\X").error(), kDosInvalidDrive);
  EXPECT_EQ(ChangeDirectory("A:\\").error, kDosInvalidDrive);
}

TEST_F(DriveModel, ResolvesDosPathsToHostPaths) {
  const std::string docs = root_ + "/Docs";
  // The root of C: is the host's root, and ".." stops there: C:\..\..\TMP gives /tmp. C:Docs\Sub
  // has no backslash after the colon and so starts at the current directory. A missing last name
  // gives 2; a missing or non-directory component before it, a wildcard or an empty path gives 3.
  struct Case {
    std::string dos_path, expected;
  } cases[] = {
      {"DOCS\\README.TXT", docs + "/readme.txt"},
      {"docs/readme.txt", docs + "/readme.txt"},
      {"C:Docs\\Sub", docs + "/Sub"},
      {"C:\\", "/"},
      {"\\", "/"},
      {"C:", root_},
      {".", root_},
      {"DOCS\\SUB\\..\\.\\README.TXT", docs + "/readme.txt"},
      {"C:\\..\\..\\TMP", "/tmp"},
      {"DOCS\\\\README.TXT", docs + "/readme.txt"},
      {"DOCS\\README", "error 2"},
      {"DOCS\\MISSING.TXT", "error 2"},
      {"MISSING\\README.TXT", "error 3"},
      {"DOCS\\README.TXT\\X", "error 3"},
      {"DOCS\\*.TXT", "error 3"},
      {"", "error 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.dos_path), c.expected) << c.dos_path;
  }
  // The digit in the alias is no running count: report.final.txt is the sole entry with that
  // beginning and still gets ~4. Changing how the digit is derived breaks this literal.
  EXPECT_EQ(Resolve("DOCS\\REPORT~4.TXT"), docs + "/report.final.txt");
  std::string backslashed = root_;
  // With the host's root as the DOS root, an absolute host path becomes a valid DOS path by
  // turning its slashes round.
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Resolve(backslashed), root_);
}

// A name that is no host entry as written is read as DOS reads it: cut to
// 8.3 in every component, refused (3) with a second point; "." and ".."
// are taken away as text before any directory is looked at.
TEST_F(DriveModel, NamesThatAreNoHostEntryAreReadAsDosReadsThem) {
  // REPORTS8 and SUMMARY8 fill all eight places, so a longer spelling is cut to exactly these
  // names.
  std::filesystem::create_directories(root_ + "/REPORTS8/T1");
  testing::WriteFileBytes(root_ + "/REPORTS8/T1/A", "x");
  testing::WriteFileBytes(root_ + "/REPORTS8/SUMMARY.TXT", "x");
  testing::WriteFileBytes(root_ + "/REPORTS8/SUMMARY8.TXT", "x");
  const std::string r8 = root_ + "/REPORTS8";
  // SUMMARY8XYZ.TXTXYZ is cut to SUMMARY8 and TXT and finds SUMMARY8.TXT. REPORTS8.TXTX becomes
  // REPORTS8.TXT, which does not exist, hence 3. NOPE\.. cancels out although there is no NOPE,
  // and SUMMARY.TXT\.. although that is a file.
  struct Case {
    std::string dos_path, expected;
  } cases[] = {
      {"REPORTS8XYZ\\SUMMARY.TXT", r8 + "/SUMMARY.TXT"},
      {"reports8.\\summary.txtx", r8 + "/SUMMARY.TXT"},
      {"REPORTS8XYZ\\SUMMARY8XYZ.TXTXYZ", r8 + "/SUMMARY8.TXT"},
      {"REPORTS8XYZ\\T1\\A.", r8 + "/T1/A"},
      {"REPORTS8\\NOPE\\..\\SUMMARY.TXT", r8 + "/SUMMARY.TXT"},
      {"REPORTS8\\SUMMARY.TXT\\..\\T1\\.\\A", r8 + "/T1/A"},
      {"REPORTS8\\T1\\..", r8},
      {"REPORTS8\\T1\\A..", "error 3"},
      {"REPORTS8\\T1..\\A", "error 3"},
      {"REPORTS8\\T1\\...\\SUMMARY.TXT", "error 3"},
      {"REPORTS8\\A.B.C", "error 3"},
      {"REPORTS8\\SUMMARY.TXT.", "error 3"},
      {"REPORTS8.TXTX\\SUMMARY.TXT", "error 3"},
      // Host names as written, long or with more points, still reach their
      // entries.
      {"longdirectoryname\\..\\DOCS\\report.final.txt",
       root_ + "/Docs/report.final.txt"},
      {"LONGDIRECTORYNAME", root_ + "/longdirectoryname"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.dos_path), c.expected) << c.dos_path;
  }
  // Leave to be new covers the last name alone: the directory before it is still cut to 8.3 and
  // has to exist, and a second point in the new name is still refused.
  EXPECT_EQ(Resolve("REPORTS8XYZ\\NEWFILE.TXT", FinalComponent::kMayBeNew),
            r8 + "/NEWFILE.TXT");
  EXPECT_EQ(Resolve("REPORTS8\\NEW.A.B", FinalComponent::kMayBeNew), "error 3");
  EXPECT_TRUE(ChangeDirectory("REPORTS8XYZ\\NOPE\\..\\T1").ok());
  EXPECT_EQ(*CurrentHostDirectory(kDriveC), r8 + "/T1");
  EXPECT_EQ(ChangeDirectory("..\\T1..").error, kDosPathNotFound);
  // The change into T1 above moved the base of relative paths, and the paths below are written
  // from root_.
  ASSERT_TRUE(ChangeDirectory(root_).ok());
  DosResult<SplitDosPath> split = ResolveDirectoryOf("REPORTS8XYZ\\*.TXT");
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(split->host_directory, r8);
  EXPECT_EQ(ResolveDirectoryOf("REPORTS8\\*.T.T").error(), kDosPathNotFound);
  // The two ".." remove NOPE and then T1 before the split, so REPORTS8 is left as the final name
  // and its parent as the directory.
  split = ResolveDirectoryOf("REPORTS8\\T1\\NOPE\\..\\..");
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(split->host_directory, root_);
  EXPECT_EQ(split->final_name, "REPORTS8");
}

TEST_F(DriveModel, ExactHostNameWinsOverCaseInsensitiveMatch) {
  // Two entries now differ in letter case alone, which needs a case-sensitive host file system.
  // Readme.Txt equals neither, and README.TXT wins because capitals come first in byte order.
  testing::WriteFileBytes(root_ + "/Docs/README.TXT", "upper");
  EXPECT_EQ(Resolve("Docs\\readme.txt"), root_ + "/Docs/readme.txt");
  EXPECT_EQ(Resolve("Docs\\README.TXT"), root_ + "/Docs/README.TXT");
  EXPECT_EQ(Resolve("Docs\\Readme.Txt"), root_ + "/Docs/README.TXT");
}

TEST_F(DriveModel, BigDirectoriesMatchLetterCaseWithoutBeingRead) {
  // Big enough that a name's spellings are tried one by one.
  const std::string big = root_ + "/Big";
  std::filesystem::create_directory(big);
  for (int i = 0; i < 3000; ++i) {
    testing::WriteFileBytes(big + "/entry" + std::to_string(i), "");
  }
  for (const char* name : {"makefile", "MakeFile", "Long File Name.html"}) {
    testing::WriteFileBytes(big + "/" + name, "");
  }
  // MAKEFILE fits both makefile and MakeFile; 'M' (4Dh) sorts before 'm' (6Dh), so MakeFile is
  // taken. An alias must carry the right digit: ~2 finds the long name, ~1 finds nothing.
  struct Case {
    std::string dos_path, expected;
  } cases[] = {
      {"BIG\\makefile", big + "/makefile"},
      {"BIG\\MAKEFILE", big + "/MakeFile"},  // first in byte order
      {"big\\mAKEfILE.", big + "/MakeFile"},
      {"BIG\\ENTRY2999", big + "/entry2999"},
      {"BIG\\LONGFI~2.HTM", big + "/Long File Name.html"},
      {"BIG\\LONG FILE NAME.HTML", big + "/Long File Name.html"},
      {"BIG\\NOPE", "error 2"},
      {"BIG\\LONGFI~1.HTM", "error 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.dos_path), c.expected) << c.dos_path;
  }
  // MAKEFILE has eight letters, so at most 2^8 = 256 spellings need a lookup; New.Txt has six, so
  // 64 are enough to show that it is new. Matching BIG itself may read root_, which is not
  // watched.
  EXPECT_FALSE(ReadDuring(big, [&] {
    EXPECT_EQ(Resolve("BIG\\MAKEFILE"), big + "/MakeFile");
    EXPECT_EQ(Resolve("BIG\\New.Txt", FinalComponent::kMayBeNew),
              big + "/New.Txt");
  }));
}

TEST_F(DriveModel, SmallDirectoriesAreReadForLetterCase) {
  // Reading a few entries costs less than trying 256 spellings.
  const std::string docs = root_ + "/Docs";
  EXPECT_TRUE(ReadDuring(docs, [&] {
    EXPECT_EQ(Resolve("DOCS\\README.TXT"), docs + "/readme.txt");
  }));
  // The exact spelling is found by a direct lookup, so Docs need not be listed. DOCS still needs a
  // case match, but that happens in root_, outside the watch.
  EXPECT_FALSE(ReadDuring(docs, [&] {
    EXPECT_EQ(Resolve("DOCS\\readme.txt"), docs + "/readme.txt");
  }));
}

TEST_F(DriveModel, NewFinalNameResolvesInItsDirectory) {
  // A new name keeps the letter case it was given, since there is no entry to take the spelling
  // from.
  EXPECT_EQ(Resolve("DOCS\\New.Txt", FinalComponent::kMayBeNew),
            root_ + "/Docs/New.Txt");
  // An existing entry in another letter case is still preferred, so a caller that creates the file
  // does not end up with a second one beside it.
  EXPECT_EQ(Resolve("DOCS\\README.TXT", FinalComponent::kMayBeNew),
            root_ + "/Docs/readme.txt");
  EXPECT_EQ(Resolve("NODIR\\New.Txt", FinalComponent::kMayBeNew), "error 3");
}

TEST_F(DriveModel, ChangeDirectoryMovesProcessAndShowsShortNames) {
  // The alias is asked for rather than written out, and the check below covers its first seven
  // characters, leaving the digit open.
  const std::string alias =
      *ReadDirectoryNames(root_)->ShortNameOf("longdirectoryname");
  EXPECT_EQ(alias.substr(0, 7), "LONGDI~");
  ASSERT_TRUE(ChangeDirectory(alias).ok());
  EXPECT_EQ(std::filesystem::current_path().string(),
            root_ + "/longdirectoryname");
  EXPECT_EQ(*CurrentHostDirectory(kDriveC), root_ + "/longdirectoryname");

  ASSERT_TRUE(ChangeDirectory("..\\docs\\sub").ok());
  EXPECT_EQ(std::filesystem::current_path().string(), root_ + "/Docs/Sub");
  std::string dos = *CurrentDirectory(kDriveC);
  // The temporary directory's own path comes first and varies, so the last nine characters, the
  // length of \DOCS\SUB, are compared.
  EXPECT_EQ(dos.substr(dos.size() - 9), "\\DOCS\\SUB");
  EXPECT_NE(dos.front(), '\\');
  EXPECT_EQ(dos.find_first_of("abcdefghijklmnopqrstuvwxyz/"),
            std::string::npos);

  // Back through the DOS form of the directory itself.
  ASSERT_TRUE(ChangeDirectory("\\").ok());
  // The current directory is given without drive or leading backslash, which leaves an empty
  // string for the root.
  EXPECT_EQ(*CurrentDirectory(kDriveC), "");
  EXPECT_EQ(std::filesystem::current_path().string(), "/");
  // The prefix supplies what the DOS form leaves out. The trip back works only if each short name
  // in it, those of the temporary path included, resolves to its host directory again.
  ASSERT_TRUE(ChangeDirectory("C:\\" + dos).ok());
  EXPECT_EQ(std::filesystem::current_path().string(), root_ + "/Docs/Sub");
}

TEST_F(DriveModel, FailedChangeDirectoryChangesNothing) {
  EXPECT_EQ(ChangeDirectory("NOWHERE").error, kDosPathNotFound);
  EXPECT_EQ(ChangeDirectory("DOCS\\README.TXT").error, kDosPathNotFound);
  // The process's working directory and the model's record of it are checked separately, as a
  // failed change must leave both in place.
  EXPECT_EQ(std::filesystem::current_path().string(), root_);
  EXPECT_EQ(*CurrentHostDirectory(kDriveC), root_);
}

TEST_F(DriveModel, SplitsSearchPathsWithoutLookingUpTheName) {
  DosResult<SplitDosPath> split = ResolveDirectoryOf("docs\\*.TXT");
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(split->host_directory, root_ + "/Docs");
  EXPECT_EQ(split->final_name, "*.TXT");
  EXPECT_EQ(split->drive, kDriveC);
  // A bare drive means its current directory with nothing to search for, so the final name is
  // empty.
  split = ResolveDirectoryOf("C:");
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(split->host_directory, root_);
  EXPECT_EQ(split->final_name, "");
  EXPECT_EQ(ResolveDirectoryOf("NODIR\\*.*").error(), kDosPathNotFound);
  EXPECT_EQ(ResolveDirectoryOf("Q:*.*").error(), kDosInvalidDrive);
}

TEST_F(DriveModel, StartsFromTheHostWorkingDirectory) {
  // This chdir bypasses the model, which still holds root_ from SetUp; the reset makes it take up
  // the process's directory.
  ASSERT_EQ(chdir((root_ + "/Docs").c_str()), 0);
  ResetDrives();
  EXPECT_EQ(*CurrentHostDirectory(kDriveC), root_ + "/Docs");
  EXPECT_EQ(Resolve("README.TXT"), root_ + "/Docs/readme.txt");
}

// A working directory that was removed has no path: relative DOS paths
// name nothing there (they do not fall back to the root, where a new file
// would land), absolute ones still work, and a change of directory makes
// one current again.
TEST_F(DriveModel, ARemovedWorkingDirectoryIsNoCurrentDirectory) {
  const std::string gone = root_ + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  // Linux lets a process remove the empty directory it stands in; after that the kernel can give
  // no path for it.
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  ResetDrives();
  EXPECT_EQ(Resolve("NEW.TXT", FinalComponent::kMayBeNew), "error 3");
  // ETC would match /etc on a usual host if relative paths fell back to the root, so the error
  // shows that they do not.
  EXPECT_EQ(Resolve("ETC"), "error 3");
  EXPECT_EQ(ResolveDirectoryOf("*.*").error(), kDosPathNotFound);
  EXPECT_EQ(CurrentDirectory(kDriveC).error(), kDosPathNotFound);
  EXPECT_EQ(CurrentHostDirectory(kDriveC).error(), kDosPathNotFound);
  EXPECT_EQ(Resolve(root_ + "/Docs/README.TXT"), root_ + "/Docs/readme.txt");
  ASSERT_TRUE(ChangeDirectory(root_ + "/Docs").ok());
  EXPECT_EQ(Resolve("README.TXT"), root_ + "/Docs/readme.txt");
}

}  // namespace
}  // namespace tev::dos
