// dosdir as it runs on a kernel without getxattrat (every one before 6.13):
// a seccomp filter answers it, and listxattrat that came with it, with
// ENOSYS, as such a kernel does, so the listing reads each stored attribute
// value through its directory's descriptor in /proc/self/fd instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/run_process.h"
#include "tests/support/user_xattrs.h"

namespace tev {
namespace {

constexpr int kGetXattrAtCall = 464;
constexpr int kListXattrAtCall = 465;

struct Listing {
  int status = -1;
  std::string out;
};

// Runs `tool` in `directory` with getxattrat refused, its standard output
// collected; killed after 20 s.
Listing RunWithoutGetxattrat(const std::string& tool,
                             const std::vector<std::string>& args,
                             const std::string& directory) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv_text = {testing::BuiltTool(tool)};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kGetXattrAtCall, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kListXattrAtCall, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & 0xFFFF)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    if (chdir(directory.c_str()) != 0 ||
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  Listing listing;
  const long long deadline = MonotonicMs() + 20000;
  char buffer[4096];
  for (;;) {
    const long long left = deadline - MonotonicMs();
    pollfd ready{out[0], POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    listing.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  listing.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return listing;
}

TEST(DosdirWithoutGetxattrat, StoredAttributesShowThroughTheDescriptor) {
  testing::TempDir temp;
  if (!testing::UserXattrsWork(temp.path())) {
    GTEST_SKIP() << "the temporary directory keeps no user xattrs";
  }
  for (const char* name : {"kept.txt", "plain.txt", "secret.txt"}) {
    testing::WriteFileBytes(temp.File(name), "x");
  }
  testing::ProcessOptions options;
  options.directory = temp.path();
  options.null_input = true;
  ASSERT_EQ(
      testing::RunProcess("dosattrib", {"-A", "KEPT.TXT"}, options).status, 0);
  ASSERT_EQ(
      testing::RunProcess("dosattrib", {"+H", "SECRET.TXT"}, options).status,
      0);
  const Listing listing =
      RunWithoutGetxattrat("dosdir", {"*.TXT"}, temp.path());
  EXPECT_EQ(listing.status, 0);
  std::string attributes;
  for (std::size_t at = 0; at < listing.out.size();) {
    const std::size_t end = listing.out.find('\n', at);
    const std::string line = listing.out.substr(at, end - at);
    attributes += line.substr(0, line.find(' ')) + " " +
                  line.substr(line.size() - 2) + "\n";
    at = end + 1;
  }
  // The archive bit cleared in KEPT.TXT's stored value, SECRET.TXT hidden
  // by its own; PLAIN.TXT has none and shows the default.
  EXPECT_EQ(attributes, "KEPT.TXT 00\nPLAIN.TXT 20\n") << listing.out;
}

}  // namespace
}  // namespace tev
