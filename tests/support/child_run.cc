// Forked children for tests: the run, a write filter and a small tmpfs.
#include "tests/support/child_run.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "platform/clock.h"

namespace tev::testing {
namespace {

// Some tests change their process in ways that cannot be undone, so they run in a forked child
// that sends its result back as text through a pipe. RunInChild does the forking and collecting;
// FailWritesTo and MountSmallTmpfs are meant to be called from the body it runs. Those two report
// failure by returning false, which the body has to check and put into its text.
bool WriteText(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body,
                       int timeout_ms) {
  int result[2];
  // Close-on-exec keeps a program started by the body from holding the write end open, which would
  // delay the end of file the parent waits for.
  if (pipe2(result, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(result[0]);
    const std::string text = body();
    std::size_t done = 0;
    // A pipe may take only part of a long text at once, so the rest is written in further turns.
    while (done < text.size()) {
      ssize_t n = write(result[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<std::size_t>(n);
    }
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  // While the parent held its own write end, read could never report end of file.
  close(result[1]);
  std::string text;
  const long long deadline = MonotonicMs() + timeout_ms;
  bool timed_out = false;
  for (;;) {
    const long long left = deadline - MonotonicMs();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd ready = {result[0], POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    char buffer[4096];
    ssize_t got = read(result[0], buffer, sizeof buffer);
    if (got == 0) break;
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  }
  close(result[0]);
  if (timed_out) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (timed_out) return text + " (child killed after its time)";
  // The raw wait status is shown, so an exit code of 1 reads as 256. Text received before the
  // failure is kept in front.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return text + " (child ended with status " + std::to_string(status) + ")";
  }
  return text;
}

// The filter loads the call number; anything but write skips three instructions to ALLOW. For
// write it loads the descriptor, and a mismatch skips one instruction, also to ALLOW, so just the
// matching pair reaches the errno result. Related calls such as writev pass.
bool FailWritesTo(int fd, int err) {
  // The descriptor is the call's first argument; its low 32 bits are the
  // first word of the argument on a little-endian machine.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(fd), 0, 1),
      BPF_STMT(
          BPF_RET | BPF_K,
          SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  // Without CAP_SYS_ADMIN the kernel accepts a filter only once no_new_privs is set, so the order
  // matters.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool MountSmallTmpfs(const std::string& dir, std::size_t bytes) {
  // The IDs are read before unshare, because in a new user namespace they show as the overflow ID
  // until the maps are written.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid == 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // An unprivileged process must deny setgroups before it may write gid_map. The map "0 1000 1"
    // would make user 1000 root inside the namespace, which the mounts below require.
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  // Nothing mounted here reaches the machine's own namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return false;
  }
  const std::string options = "size=" + std::to_string(bytes);
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

}  // namespace tev::testing
