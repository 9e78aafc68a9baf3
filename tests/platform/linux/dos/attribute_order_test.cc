// The order of the steps of an attribute change, watched from inside: each
// change of a mode or an extended attribute that the layer makes is held
// (seccomp user notification) until the file's state is read, so every
// state the file passes through is seen, however short. Run by an
// unprivileged owner of the file, who must lift the write bit to change
// the extended attribute of a read-only file.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/user_xattrs.h"
#include "utility/file_attrs.h"

namespace tev {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_ARM;
#endif

// Every call that changes a mode or a user.DOSATTRIB value.
const std::vector<long> kChangeCalls = {
#ifdef SYS_chmod
    SYS_chmod,
#endif
    SYS_fchmod,
    SYS_fchmodat,
    452 /* fchmodat2 */,
    SYS_setxattr,
    SYS_lsetxattr,
    SYS_fsetxattr,
    463 /* setxattrat */,
    SYS_removexattr,
    SYS_lremovexattr,
    SYS_fremovexattr,
    466 /* removexattrat */,
};

// Holds every change call of the calling thread for `listener`.
int InstallChangeFilter() {
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  const auto calls = static_cast<std::uint8_t>(kChangeCalls.size());
  for (std::uint8_t i = 0; i < calls; ++i) {
    // Equal: jump to the notify at the end; else on to the next test.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                               static_cast<std::uint32_t>(kChangeCalls[i]),
                               static_cast<std::uint8_t>(calls - i), 0));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                  SECCOMP_FILTER_FLAG_NEW_LISTENER, &fprog));
}

// "R" when DOS shows the file read-only (no owner's write bit, or 01h in
// its value), "w" when it may be written.
char DosView(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return '?';
  char value[64];
  const ssize_t got =
      getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  bool value_read_only = false;
  if (got > 2) {
    value[got] = '\0';
    value_read_only = (std::stoul(std::string(value, got), nullptr, 16) & 1);
  }
  return (st.st_mode & S_IWUSR) == 0 || value_read_only ? 'R' : 'w';
}

// How DOS shows `path` before the change, before each step of it, and
// after: `flags` applied by SetFileAttrs in a thread whose change calls are
// held while another thread looks. Runs in the calling (child) process.
std::string WatchChange(const std::string& path, const std::string& flags) {
  std::string seen(1, DosView(path));
  std::promise<int> listener_made;
  std::thread watcher([&] {
    const int listener = listener_made.get_future().get();
    if (listener < 0) return;
    while (true) {
      seccomp_notif request{};
      if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) return;
      seen += DosView(path);
      seccomp_notif_resp response{};
      response.id = request.id;
      response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
  });
  std::thread changer([&] {
    // The filter holds this thread's calls only.
    const int listener = InstallChangeFilter();
    listener_made.set_value(listener);
    if (listener < 0) return;
    FileAttrs attrs;
    attrs.AttrReadOnly = flags.find('R') != std::string::npos;
    attrs.AttrHidden = flags.find('H') != std::string::npos;
    attrs.AttrSystem = flags.find('S') != std::string::npos;
    attrs.AttrArchive = flags.find('A') != std::string::npos;
    SetFileAttrs(path, attrs);
    if (attrs.AttrError != 0)
      seen += " error " + std::to_string(attrs.AttrError);
  });
  changer.join();
  seen += DosView(path);
  // The watcher waits for a call that no thread will make: the process
  // ends with it.
  watcher.detach();
  return seen;
}

constexpr uid_t kNobody = 65534;

// WatchChange in a child process as the file's unprivileged owner.
std::string WatchAsOwner(const std::string& path, const std::string& flags) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 ||
                           setresgid(kNobody, kNobody, kNobody) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(1);
    }
    const std::string seen = WatchChange(path, flags);
    _exit(write(out[1], seen.data(), seen.size()) ==
                  static_cast<ssize_t>(seen.size())
              ? 0
              : 1);
  }
  close(out[1]);
  std::string seen;
  char buffer[256];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return seen;
}

TEST(AttributeOrder, FileIsReadOnlyFromTheFirstStepToTheLast) {
  testing::TempDir dir;
  if (!testing::UserXattrsWork(dir.path())) {
    GTEST_SKIP() << "the temporary directory keeps no user xattrs";
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.File("f.txt");
  const struct {
    const char* what;
    mode_t mode;
    const char* value;  // nullptr: none
    const char* flags;
    const char* seen;  // before, before each step, after
  } cases[] = {
      // The value with 01h first, then the write bits go.
      {"made read-only and hidden", 0644, nullptr, "RHA", "wwRR"},
      // The write bit lifted for the value, 01h in it all along.
      {"hidden added to a read-only file", 0444, "0x21", "RHA", "RRRRRR"},
      // The write bits come back first, 01h goes last.
      {"read-only and hidden cleared", 0444, "0x23", "A", "RRRw"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path);
    testing::WriteFileBytes(path, "x");
    if (c.value != nullptr) {
      ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", c.value,
                         std::string(c.value).size(), 0),
                0);
    }
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(WatchAsOwner(path, c.flags), c.seen) << c.what;
  }
}

}  // namespace
}  // namespace tev
