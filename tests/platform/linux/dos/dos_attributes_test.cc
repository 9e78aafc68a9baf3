// File attributes of the host layer (function 43h) on real files: the
// owner's write permission, user.DOSATTRIB, the defaults, and a file system
// without user extended attributes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/linux/dos/dos_file_info.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/host_dos.h"
#include "tests/support/run_process.h"
#include "tests/support/user_xattrs.h"
#include "utility/file_attrs.h"

namespace tev::dos {
namespace {

std::optional<std::string> GetXattr(const std::string& path) {
  char buffer[256];
  const ssize_t got =
      getxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
  if (got < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(got));
}

void SetXattr(const std::string& path, const std::string& value) {
  ASSERT_EQ(
      setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0),
      0);
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string Flags(const FileAttrs& a) {
  std::string flags;
  flags += a.AttrReadOnly ? 'R' : '-';
  flags += a.AttrHidden ? 'H' : '-';
  flags += a.AttrSystem ? 'S' : '-';
  flags += a.AttrArchive ? 'A' : '-';
  return flags;
}

std::string Read(const std::string& name) {
  FileAttrs attrs;
  GetFileAttrs(name, attrs);
  return attrs.AttrError != 0 ? "error " + std::to_string(attrs.AttrError)
                              : Flags(attrs);
}

std::int16_t Write(const std::string& name, const std::string& flags) {
  FileAttrs attrs;
  attrs.AttrReadOnly = flags.find('R') != std::string::npos;
  attrs.AttrHidden = flags.find('H') != std::string::npos;
  attrs.AttrSystem = flags.find('S') != std::string::npos;
  attrs.AttrArchive = flags.find('A') != std::string::npos;
  SetFileAttrs(name, attrs);
  return attrs.AttrError;
}

constexpr uid_t kNobody = 65534;

// Changes the flags in a child process running as user nobody; gives the
// error code, or -1 when the child did not end normally.
std::int16_t WriteAsNobody(const std::string& name, const std::string& flags) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 ||
        setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(255);
    }
    _exit(Write(name, flags));
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? static_cast<std::int16_t>(WEXITSTATUS(status))
                           : -1;
}

// Changes the flags as a user who owns the file but is not root: root may
// change the extended attributes of any file, whatever its permissions.
std::int16_t WriteAsOwner(const std::string& root, const std::string& name,
                          const std::string& flags) {
  if (geteuid() != 0) return Write(name, flags);
  EXPECT_EQ(chown(root.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    EXPECT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  return WriteAsNobody(name, flags);
}

// Changes the flags as a user who may write the file but does not own it;
// only root can set that up, so elsewhere it gives -2.
std::int16_t WriteAsOtherUser(const std::string& root, const std::string& name,
                              const std::string& flags) {
  if (geteuid() != 0) return -2;
  EXPECT_EQ(chmod(root.c_str(), 0777), 0);
  return WriteAsNobody(name, flags);
}

class HostAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    umask(022);
    saved_ = std::filesystem::current_path();
    root_ = std::filesystem::canonical(temp_.path()).string();
    testing::WriteFileBytes(Path("file.txt"), "x");
    testing::WriteFileBytes(Path(".profile"), "x");
    std::filesystem::create_directory(Path("Dir"));
    ASSERT_TRUE(ChangeDirectory(root_).ok());
    xattrs_ = testing::UserXattrsWork(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    ResetDrives();
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  testing::TempDir temp_;
  std::string root_;
  std::filesystem::path saved_;
  bool xattrs_ = false;
};

#define SKIP_WITHOUT_USER_XATTRS() \
  if (!xattrs_) GTEST_SKIP() << "the temporary directory keeps no user xattrs"

TEST_F(HostAttributes, DefaultsWithoutTheExtendedAttribute) {
  EXPECT_EQ(Read("FILE.TXT"), "---A");
  EXPECT_EQ(Read(".profile"), "-H-A");
  EXPECT_EQ(Read("DIR"), "----");
  ASSERT_EQ(chmod(Path("file.txt").c_str(), 0444), 0);
  EXPECT_EQ(Read("file.txt"), "R--A");
  EXPECT_EQ(Read("NOFILE.TXT"), "error 2");
  EXPECT_EQ(Read("NODIR\\FILE.TXT"), "error 3");
  EXPECT_EQ(Read("Q:\\FILE.TXT"), "error 15");
  EXPECT_EQ(Write("NOFILE.TXT", "A"), 2);
  EXPECT_EQ(Write("NODIR\\FILE.TXT", "A"), 3);
}

TEST_F(HostAttributes, ReadsDosAttribAsOtherLayersWriteIt) {
  SKIP_WITHOUT_USER_XATTRS();
  struct Case {
    std::string value, flags;
  } cases[] = {
      {"0x22", "-H-A"},
      {std::string("0x22\0", 5), "-H-A"},
      {"0X6", "-HS-"},
      {"0x0", "----"},
      {"0xA0", "---A"},  // 80h: another layer's "normal" bit
      {"0xa6", "-HSA"},
      {"0x30", "---A"},  // the directory bit counts for nothing here
      {std::string("0x20\0\x03\x00\x01\x02xyz", 12), "---A"},
      {"22", "---A"},  // not the text form: the defaults hold
      {"0x", "---A"},
      {"0xzz", "---A"},
      {"0x123456789", "---A"},
      {"", "---A"},
  };
  for (const Case& c : cases) {
    SetXattr(Path("file.txt"), c.value);
    EXPECT_EQ(Read("file.txt"), c.flags) << c.value;
  }
  SetXattr(Path(".profile"), "0x20");
  EXPECT_EQ(Read(".PROFILE"), "---A");  // an explicit value over the dot rule
}

TEST_F(HostAttributes, WritesTheTextForm) {
  SKIP_WITHOUT_USER_XATTRS();
  struct Case {
    std::string flags, value;
  } cases[] = {
      {"H", "0x2"}, {"HA", "0x22"}, {"S", "0x4"},
      {"", "0x0"},  {"A", "0x20"},  {"HSA", "0x26"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write("FILE.TXT", c.flags), 0) << c.flags;
    EXPECT_EQ(GetXattr(Path("file.txt")), c.value) << c.flags;
    EXPECT_EQ(Read("FILE.TXT"),
              std::string("-") +
                  (c.flags.find('H') != std::string::npos ? 'H' : '-') +
                  (c.flags.find('S') != std::string::npos ? 'S' : '-') +
                  (c.flags.find('A') != std::string::npos ? 'A' : '-'));
  }
  // Bits of other layers stay.
  SetXattr(Path("file.txt"), "0x80");
  EXPECT_EQ(Write("FILE.TXT", "A"), 0);
  EXPECT_EQ(GetXattr(Path("file.txt")), "0xa0");
}

// Samba keeps read-only in bit 01h of the value and ignores the mode; a
// value here keeps its form, and read-only goes to both places.
TEST_F(HostAttributes, ReadOnlyAndChangesAcrossLayers) {
  SKIP_WITHOUT_USER_XATTRS();
  using namespace std::string_literals;
  const std::string created = "\x01\x02\x03\x04\x05\x06\x07\x08"s;
  const std::string samba_hs = "\0\0\x05\0\x05\0\0\0\x11\0\0\0\x06\0\0\0"s;
  const std::string samba_rhs = "\0\0\x05\0\x05\0\0\0\x11\0\0\0\x07\0\0\0"s;
  const std::string samba_ra = "\0\0\x05\0\x05\0\0\0\x11\0\0\0\x21\0\0\0"s;
  const struct {
    std::string value;
    mode_t mode;
    const char* reads;
    const char* flags;
    std::string value_after;
    mode_t mode_after;
  } cases[] = {
      // Samba's hidden and system seen, changed, its creation time kept.
      {samba_hs + created, 0644, "-HS-", "RA", samba_ra + created, 0444},
      // Samba's read-only seen on a writable file; -R clears both places.
      {samba_rhs + created, 0644, "RHS-", "HS", samba_hs + created, 0644},
      {samba_hs + created, 0444, "RHS-", "HS", samba_hs + created, 0644},
      // +R where the mode alone made it read-only: 01h joins it.
      {samba_hs + created, 0444, "RHS-", "RHS", samba_rhs + created, 0444},
      {"0x21", 0644, "R--A", "A", "0x20", 0644},
      {"0x20\0"s, 0644, "---A", "RA", "0x21\0"s, 0444},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reads);
    SetXattr(Path("file.txt"), c.value);
    ASSERT_EQ(chmod(Path("file.txt").c_str(), c.mode), 0);
    EXPECT_EQ(Read("FILE.TXT"), c.reads);
    EXPECT_EQ(Write("FILE.TXT", c.flags), 0);
    EXPECT_EQ(GetXattr(Path("file.txt")), c.value_after);
    EXPECT_EQ(ModeOf(Path("file.txt")), c.mode_after);
  }
  // A file without a value gets text, with read-only in it.
  ASSERT_EQ(removexattr(Path("file.txt").c_str(), "user.DOSATTRIB"), 0);
  EXPECT_EQ(Write("FILE.TXT", "RH"), 0);
  EXPECT_EQ(GetXattr(Path("file.txt")), "0x3");
}

// Another program in the middle of a change holds the file's lock: a set
// waits for it, and gives up with 5 rather than change the file under it.
TEST_F(HostAttributes, SetWaitsForAnotherHolderOfTheLock) {
  SKIP_WITHOUT_USER_XATTRS();
  const int holder = open(Path("file.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const long long start = MonotonicMs();
  EXPECT_EQ(Write("FILE.TXT", "HA"), kDosAccessDenied);
  EXPECT_GE(MonotonicMs() - start, 4000);
  EXPECT_EQ(GetXattr(Path("file.txt")), std::nullopt);
  close(holder);
  EXPECT_EQ(Write("FILE.TXT", "HA"), 0);
  EXPECT_EQ(Read("FILE.TXT"), "-H-A");
}

TEST_F(HostAttributes, ReadOnlyIsTheWritePermission) {
  SKIP_WITHOUT_USER_XATTRS();
  ASSERT_EQ(ModeOf(Path("file.txt")), 0644);
  EXPECT_EQ(Write("FILE.TXT", "RA"), 0);
  EXPECT_EQ(ModeOf(Path("file.txt")), 0444);
  EXPECT_EQ(Read("FILE.TXT"), "R--A");
  // Hidden on a read-only file, which stays read-only.
  EXPECT_EQ(Write("FILE.TXT", "RHA"), 0);
  EXPECT_EQ(ModeOf(Path("file.txt")), 0444);
  EXPECT_EQ(Read("FILE.TXT"), "RH-A");
  EXPECT_EQ(Write("FILE.TXT", "A"), 0);
  EXPECT_EQ(ModeOf(Path("file.txt")), 0644);  // write bits as the umask lets
  EXPECT_EQ(Read("FILE.TXT"), "---A");
  ASSERT_EQ(chmod(Path("file.txt").c_str(), 0600), 0);
  EXPECT_EQ(Write("FILE.TXT", "RA"), 0);
  EXPECT_EQ(ModeOf(Path("file.txt")), 0400);
}

TEST_F(HostAttributes, OwnerChangesTheFlagsOfAReadOnlyFile) {
  SKIP_WITHOUT_USER_XATTRS();
  const struct {
    const char* flags;
    mode_t mode;
    const char* reads;
  } cases[] = {
      {"RA", 0444, "R--A"},  {"RHA", 0444, "RH-A"}, {"RHS", 0444, "RHS-"},
      {"RHS", 0444, "RHS-"}, {"R", 0444, "R---"},   {"HA", 0644, "-H-A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(WriteAsOwner(root_, "FILE.TXT", c.flags), 0);
    EXPECT_EQ(ModeOf(Path("file.txt")), c.mode);
    EXPECT_EQ(Read("FILE.TXT"), c.reads);
  }
}

TEST_F(HostAttributes, RefusedReadOnlyLeavesTheOtherFlagsAsTheyWere) {
  SKIP_WITHOUT_USER_XATTRS();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  ASSERT_EQ(chmod(Path("file.txt").c_str(), 0666), 0);
  // The hidden bit can be written, the read-only change cannot: not the
  // owner. Nothing of the change may stay.
  EXPECT_EQ(WriteAsOtherUser(root_, "FILE.TXT", "RHA"), 5);
  EXPECT_EQ(Read("FILE.TXT"), "---A");
  EXPECT_EQ(ModeOf(Path("file.txt")), 0666);
  EXPECT_EQ(GetXattr(Path("file.txt")), std::nullopt);

  SetXattr(Path("file.txt"), "0x20");
  EXPECT_EQ(WriteAsOtherUser(root_, "FILE.TXT", "RS"), 5);
  EXPECT_EQ(Read("FILE.TXT"), "---A");
  EXPECT_EQ(GetXattr(Path("file.txt")), "0x20");
}

TEST_F(HostAttributes, DirectoriesAreNeverMadeReadOnly) {
  SKIP_WITHOUT_USER_XATTRS();
  EXPECT_EQ(Write("DIR", "RH"), 0);
  EXPECT_EQ(ModeOf(Path("Dir")), 0755);
  EXPECT_EQ(Read("DIR"), "-H--");
  ASSERT_EQ(chmod(Path("Dir").c_str(), 0555), 0);
  EXPECT_EQ(Read("DIR"), "-H--");

  ScratchBlock name("DIR", 1);
  RegistersLong r;
  r.ax = 0x4300;
  r.ds = name.pointer().segment;
  r.dx = name.pointer().offset;
  CallInterrupt(kDosInterrupt, r, r);
  EXPECT_FALSE(Carry(r));
  EXPECT_EQ(r.cx, 0x12);  // the directory bit, which GetFileAttrs drops
}

TEST_F(HostAttributes, VolumeAndDirectoryBitsCannotBeSet) {
  for (std::uint16_t bits : {0x08, 0x10, 0x30}) {
    ScratchBlock name("FILE.TXT", 1);
    RegistersLong r;
    r.ax = 0x4301;
    r.cx = bits;
    r.ds = name.pointer().segment;
    r.dx = name.pointer().offset;
    CallInterrupt(kDosInterrupt, r, r);
    EXPECT_TRUE(Carry(r));
    EXPECT_EQ(r.ax, kDosAccessDenied);
  }
  EXPECT_EQ(GetXattr(Path("file.txt")), std::nullopt);
}

// A file system without user extended attributes: ramfs, mounted in a
// mount namespace of this test process alone, so it goes when the process
// ends. Needs the right to mount; skipped where that is missing.
class NoUserXattrs : public HostAttributes {
 protected:
  void SetUp() override {
    HostAttributes::SetUp();
    std::filesystem::create_directory(Path("mnt"));
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", Path("mnt").c_str(), "ramfs", 0, nullptr) != 0) {
      GTEST_SKIP() << "no file system without user xattrs can be mounted: "
                   << std::strerror(errno);
    }
    mounted_ = true;
    // The drive's directory was opened in the namespace before; open it
    // again where the mount is seen.
    ResetDrives();
    testing::WriteFileBytes(Path("mnt/plain.txt"), "x");
    const char one = '1';
    if (setxattr(Path("mnt/plain.txt").c_str(), "user.probe", &one, 1, 0) ==
            0 ||
        (errno != ENOTSUP && errno != EOPNOTSUPP)) {
      GTEST_SKIP() << "ramfs keeps user xattrs here";
    }
  }
  void TearDown() override {
    if (mounted_) umount2(Path("mnt").c_str(), MNT_DETACH);
    HostAttributes::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(NoUserXattrs, ReadingWorksAndOnlyChangesOfHsaAreRefused) {
  EXPECT_EQ(Read("MNT\\PLAIN.TXT"), "---A");
  EXPECT_EQ(Write("MNT\\PLAIN.TXT", "HA"), kDosAccessDenied);
  EXPECT_EQ(Write("MNT\\PLAIN.TXT", ""), kDosAccessDenied);
  EXPECT_EQ(Read("MNT\\PLAIN.TXT"), "---A");
  EXPECT_EQ(ModeOf(Path("mnt/plain.txt")), 0644);
  // Read-only changes through the permission alone, with archive as it
  // reads.
  EXPECT_EQ(Write("MNT\\PLAIN.TXT", "RA"), 0);
  EXPECT_EQ(ModeOf(Path("mnt/plain.txt")), 0444);
  EXPECT_EQ(Read("MNT\\PLAIN.TXT"), "R--A");
  // A refused change leaves the permission as it was.
  EXPECT_EQ(Write("MNT\\PLAIN.TXT", "S"), kDosAccessDenied);
  EXPECT_EQ(ModeOf(Path("mnt/plain.txt")), 0444);
}

}  // namespace
}  // namespace tev::dos
