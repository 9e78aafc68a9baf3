// The DOS error codes of host failures that are neither "not found" nor
// "bad name": a directory the user may not enter or read is 5 (access
// denied), a process without a free descriptor is 4 (too many open files);
// the binary file access says the same as 75 and 67.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/error.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/host_dos.h"
#include "tests/support/run_process.h"
#include "utility/file_copy.h"

namespace tev::dos {
namespace {

// AX after a call of `function` (4Eh, 4300h, 3Bh) on `path`, 0 without
// carry.
int DosCall(std::uint16_t function, const std::string& path) {
  ScratchBlock name(path, 1);
  RegistersLong r;
  r.ax = function;
  r.cx = 0;
  r.ds = name.pointer().segment;
  r.dx = name.pointer().offset;
  CallInterrupt(kDosInterrupt, r, r);
  return Carry(r) ? r.ax : 0;
}

int CopyCode(const std::string& from, const std::string& to) {
  try {
    CopyFileBlocks(from, to);
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

// Lowers the limit of open files to 64 and takes every descriptor left
// under it into `taken`; false when the limit cannot be lowered.
bool TakeEveryDescriptor(std::vector<int>& taken) {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 64;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
  return true;
}

// One line per case: what was called, on what, and what came back.
std::string RunCases() {
  const struct {
    const char* call;
    std::uint16_t function;
    const char* path;
    const char* copy_to;
  } cases[] = {
      {"find", 0x4E00, "LOCKED\\*.*", nullptr},
      {"find", 0x4E00, "LOCKED\\SUB\\*.*", nullptr},
      {"find", 0x4E00, "NOREAD\\*.*", nullptr},
      {"find", 0x4E00, "*.*", nullptr},
      {"attributes", 0x4300, "LOCKED\\FILE.TXT", nullptr},
      {"attributes", 0x4300, "NOREAD\\file.txt", nullptr},
      {"chdir", 0x3B00, "LOCKED\\SUB", nullptr},
      {"chdir", 0x3B00, "LOCKED", nullptr},
      {"copy", 0, "LOCKED\\FILE.TXT", "COPY.TXT"},
      {"copy", 0, "FILE.TXT", "LOCKED\\NEW.TXT"},
  };
  std::string lines;
  for (const auto& c : cases) {
    const int code = c.copy_to != nullptr ? CopyCode(c.path, c.copy_to)
                                          : DosCall(c.function, c.path);
    lines +=
        std::string(c.call) + " " + c.path + ": " + std::to_string(code) + "\n";
  }
  return lines;
}

// Runs `body` in a child process (as user nobody when the test runs as
// root) and gives what it printed.
std::string InChild(const std::function<std::string()>& body,
                    bool unprivileged) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    constexpr uid_t kNobody = 65534;
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 ||
         setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(1);
    }
    const std::string text = body();
    _exit(write(out[1], text.data(), text.size()) ==
                  static_cast<ssize_t>(text.size())
              ? 0
              : 1);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return text;
}

class HostErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::canonical(temp_.path()).string();
    ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
    testing::WriteFileBytes(root_ + "/FILE.TXT", "x");
    std::filesystem::create_directories(root_ + "/LOCKED/SUB");
    testing::WriteFileBytes(root_ + "/LOCKED/FILE.TXT", "x");
    std::filesystem::create_directories(root_ + "/OPEN/SUB");
    testing::WriteFileBytes(root_ + "/OPEN/FILE.TXT", "x");
    std::filesystem::create_directory(root_ + "/NOREAD");
    testing::WriteFileBytes(root_ + "/NOREAD/file.txt", "x");
    ASSERT_EQ(chmod((root_ + "/LOCKED").c_str(), 0), 0);
    ASSERT_EQ(chmod((root_ + "/NOREAD").c_str(), 0111), 0);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    ResetDrives();
  }
  void TearDown() override {
    chmod((root_ + "/LOCKED").c_str(), 0755);
    chmod((root_ + "/NOREAD").c_str(), 0755);
    std::filesystem::current_path(saved_);
    ResetDrives();
  }

  testing::TempDir temp_;
  std::string root_;
  std::filesystem::path saved_;
};

TEST_F(HostErrors, DirectoryTheUserMayNotEnterOrReadIsAccessDenied) {
  EXPECT_EQ(InChild(RunCases, true),
            "find LOCKED\\*.*: 5\n"
            "find LOCKED\\SUB\\*.*: 5\n"
            "find NOREAD\\*.*: 5\n"
            "find *.*: 0\n"
            "attributes LOCKED\\FILE.TXT: 5\n"
            "attributes NOREAD\\file.txt: 0\n"  // named exactly: reachable
            "chdir LOCKED\\SUB: 5\n"
            "chdir LOCKED: 5\n"
            "copy LOCKED\\FILE.TXT: 75\n"
            "copy FILE.TXT: 75\n");
}

TEST_F(HostErrors, NoDescriptorLeftIsTooManyOpenFiles) {
  const std::string root = root_;
  const auto calls = [&root] {
    std::string lines;
    for (const char* path : {"*.*", "OPEN\\SUB\\*.*"}) {
      lines += std::string("find ") + path + ": " +
               std::to_string(DosCall(0x4E00, path)) + "\n";
    }
    lines += "attributes OPEN\\FILE.TXT: " +
             std::to_string(DosCall(0x4300, "OPEN\\FILE.TXT")) + "\n";
    const int chdir_code = DosCall(0x3B00, "OPEN\\SUB");
    if (chdir_code == 0) DosCall(0x3B00, root);
    lines += "chdir OPEN\\SUB: " + std::to_string(chdir_code) + "\n";
    lines += "copy OPEN\\FILE.TXT: " +
             std::to_string(CopyCode("OPEN\\FILE.TXT", "COPY.TXT")) + "\n";
    return lines;
  };
  const auto with_no_descriptor_left = [&calls] {
    // Once with descriptors to spare: what the sanitizers' run-time sets up
    // on a first call (it needs a descriptor of its own) is then in place.
    calls();
    CopyCode("MISSING.TXT", "COPY.TXT");
    std::vector<int> taken;
    if (!TakeEveryDescriptor(taken)) return std::string("rlimit");
    const std::string lines = calls();
    for (int fd : taken) close(fd);
    return lines;
  };
  EXPECT_EQ(InChild(with_no_descriptor_left, false),
            "find *.*: 4\n"
            "find OPEN\\SUB\\*.*: 4\n"
            "attributes OPEN\\FILE.TXT: 4\n"
            "chdir OPEN\\SUB: 4\n"
            "copy OPEN\\FILE.TXT: 67\n");
}

// A program that starts with every descriptor taken cannot open its working
// directory: that is 4 too, not "path not found", and only for as long as
// no descriptor is free.
TEST_F(HostErrors, StartingWithNoDescriptorLeftIsTooManyOpenFiles) {
  const std::string root = root_;
  const auto start_with_no_descriptor_left = [&root] {
    DosCall(0x4E00, "*.*");
    CopyCode("MISSING.TXT", "COPY.TXT");
    std::vector<int> taken;
    if (!TakeEveryDescriptor(taken)) return std::string("rlimit");
    ResetDrives();
    // The directory of the old start has gone with it.
    for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    std::string lines;
    for (const std::string& path :
         {std::string("*.*"), root + "\\OPEN\\*.*", std::string("..\\*.*")}) {
      lines +=
          "find " + path + ": " + std::to_string(DosCall(0x4E00, path)) + "\n";
    }
    lines +=
        "attributes FILE.TXT: " + std::to_string(DosCall(0x4300, "FILE.TXT")) +
        "\n";
    lines += "copy FILE.TXT: " + std::to_string(CopyCode("FILE.TXT", "C.TXT")) +
             "\n";
    for (int fd : taken) close(fd);
    lines +=
        "find *.* with descriptors: " + std::to_string(DosCall(0x4E00, "*.*")) +
        "\n";
    return lines;
  };
  EXPECT_EQ(InChild(start_with_no_descriptor_left, false),
            "find *.*: 4\n"
            "find " +
                root +
                "\\OPEN\\*.*: 4\n"
                "find ..\\*.*: 4\n"
                "attributes FILE.TXT: 4\n"
                "copy FILE.TXT: 67\n"
                "find *.* with descriptors: 0\n");
}

}  // namespace
}  // namespace tev::dos
