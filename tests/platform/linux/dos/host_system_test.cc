// Functions 2Eh, 40h, 54h and 62h on the host through the library's
// routines: the verify flag, handle output to files, pipes, /dev/full and
// the ports, and the PSP with its environment block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/memory.h"
#include "platform/dos/psp.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/handles.h"
#include "platform/linux/dos/program_segments.h"
#include "tests/support/fake_ports.h"
#include "tests/support/run_process.h"
#include "utility/system.h"

namespace tev {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A handle of the layer on a host file opened with `flags`.
std::int16_t HandleOn(const std::string& path, int flags) {
  // The mode 0666 counts only when `flags` holds O_CREAT; the other callers open files that exist
  // already.
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  EXPECT_GE(fd, 0) << path;
  std::uint16_t handle = 0;
  // From here on the tests reach the descriptor through the handle number, and dos::CloseHandle is
  // the way to close it.
  EXPECT_TRUE(dos::AdoptFileDescriptor(fd, handle));
  return static_cast<std::int16_t>(handle);
}

// Standard output redirected to a file for the object's lifetime.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) {
    // The duplicate keeps the real standard output open while descriptor 1 points at the file;
    // without it the destructor would have nothing to restore.
    saved_ = dup(STDOUT_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // dup2 replaces descriptor 1 itself, so code that knows only the number 1 writes to the file.
    // The file stays open through 1 after `fd` is closed.
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~StdoutToFile() {
    // Putting the saved descriptor back on 1 also closes the file that stood there.
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// Any value but zero turns the flag on, and it reads back as 1: both -1 and 7 give 1. The flag
// outlives a test, so the last call turns it off again for the tests that expect it off.
TEST(HostSystem, VerifyFlagRoundTrip) {
  EXPECT_EQ(GetVerifyFlag(), 0);
  SetVerifyFlag(-1);
  EXPECT_EQ(GetVerifyFlag(), 1);
  EXPECT_TRUE(dos::VerifyWrites());
  SetVerifyFlag(0);
  EXPECT_EQ(GetVerifyFlag(), 0);
  SetVerifyFlag(7);
  EXPECT_EQ(GetVerifyFlag(), 1);
  SetVerifyFlag(0);
}

TEST(HostSystem, WriteToStandardOutput) {
  TempDir dir;
  // 99 is neither success (0) nor failure (-1), so a call that left the status alone would show.
  std::int16_t status = 99;
  {
    // The inner block ends the redirection before the checks run; a failure message printed
    // earlier would land in the file.
    StdoutToFile redirect(dir.File("out"));
    WriteToHandle(1, "HELLO", status);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("out")), "HELLO");
}

TEST(HostSystem, WritesWhileVerifyIsOnReachFilesAndPipes) {
  TempDir dir;
  // With the flag on, a write must also get through the step that synchronises the file, which is
  // where a file and a pipe differ.
  SetVerifyFlag(1);
  const std::int16_t file = HandleOn(dir.File("f"), O_WRONLY | O_CREAT);
  std::int16_t status = 99;
  WriteToHandle(file, "verified", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "verified");

  // A pipe cannot be synchronised; its write is no failure for that.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::uint16_t pipe_handle = 0;
  ASSERT_TRUE(dos::AdoptFileDescriptor(fds[1], pipe_handle));
  // Five bytes fit in the pipe's buffer, so the write returns although nobody reads until
  // afterwards.
  WriteToHandle(static_cast<std::int16_t>(pipe_handle), "piped", status);
  EXPECT_EQ(status, 0);
  char buffer[8] = {};
  // The buffer has room for 8 bytes, so a result of exactly 5 also shows that nothing was added
  // after "piped".
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 5);
  close(fds[0]);
  dos::CloseHandle(pipe_handle);
  dos::CloseHandle(static_cast<std::uint16_t>(file));
  SetVerifyFlag(0);
}

// The first three handles have no open file behind them. The last two are open, but the host
// refuses the write itself: /dev/full opens normally and fails each write for want of space, and a
// read-only descriptor takes no bytes.
TEST(HostSystem, FailuresGiveMinusOne) {
  TempDir dir;
  WriteFileBytes(dir.File("ro"), "old");
  const struct {
    const char* what;
    std::int16_t handle;
  } cases[] = {
      {"not open", 77},
      {"out of range", 300},
      {"negative", -1},
      {"disk full", HandleOn("/dev/full", O_WRONLY)},
      {"read only", HandleOn(dir.File("ro"), O_RDONLY)},
  };
  for (const auto& c : cases) {
    std::int16_t status = 99;
    WriteToHandle(c.handle, "HELLO", status);
    EXPECT_EQ(status, -1) << c.what;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("ro")), "old");
}

// Under DOS a function 40h write of zero bytes cuts the file off at the current position, here 0,
// which would empty it. An empty text must therefore leave the file alone and still report
// success.
TEST(HostSystem, EmptyTextChangesNothing) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), "contents");
  const std::int16_t handle = HandleOn(dir.File("f"), O_WRONLY);
  std::int16_t status = 99;
  WriteToHandle(handle, "", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "contents");
  // The empty write did not move the position either: "NEW" goes over "con" at the start, and
  // "tents" stays.
  WriteToHandle(handle, "NEW", status);
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "NEWtents");
}

// The list of opened ports follows first use, not handle numbers: handle 4 is written first, so
// the printer is entry 0 and COM1 entry 1. The second write to handle 4 goes to the port already
// open, which gives "PRNMORE".
TEST(HostSystem, HandlesThreeAndFourAreComOneAndThePrinter) {
  testing::FakePorts ports;
  std::int16_t status = 99;
  WriteToHandle(4, "PRN", status);
  EXPECT_EQ(status, 0);
  WriteToHandle(3, "AUX", status);
  EXPECT_EQ(status, 0);
  WriteToHandle(4, "MORE", status);
  ASSERT_EQ(ports.opened().size(), 2u);  // each opened once, on first use
  EXPECT_EQ(ports.opened()[0].port, PortId::kPrinterDevice);
  EXPECT_EQ(ports.opened()[0].bytes, "PRNMORE");
  EXPECT_EQ(ports.opened()[1].port, PortId::kCom1);
  EXPECT_EQ(ports.opened()[1].bytes, "AUX");
  EXPECT_EQ(dos::ClosePortHandles(), 0);
}

// The port is opened by the first write, so a failed opening shows up as that write's status -1.
// Closing afterwards gives 0, as no port was left open.
TEST(HostSystem, PortFailureGivesMinusOne) {
  testing::FakePorts ports;
  ports.fail_open_code = 68;
  std::int16_t status = 0;
  WriteToHandle(4, "PRN", status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(dos::ClosePortHandles(), 0);
}

TEST(HostSystem, ProgramDirectoryNamesWhereTheProgramIs) {
  setenv("TEV_HOST_SYSTEM_TEST", "present", 1);
  const std::string directory = GetProgramDir();
  ASSERT_GE(directory.size(), 3u);
  EXPECT_EQ(directory.substr(0, 3), "C:\\");
  EXPECT_EQ(directory.back(), '\\');
  // Resolved back through the drive model, it is the executable's folder.
  const auto host = dos::ResolvePath(directory);
  ASSERT_TRUE(host.ok()) << directory;
  // Paths compare element by element, so a trailing slash on the resolved name would make them
  // differ.
  EXPECT_EQ(std::filesystem::path(*host),
            std::filesystem::read_symlink("/proc/self/exe").parent_path());

  // The layer's PSP points at its environment block, which holds the host
  // environment, the count word 1 and the program's path.
  EXPECT_EQ(dos::ProgramSegmentPrefix(dos::kPspSegment).EnvironmentSegment(),
            dos::kEnvironmentSegment);
  const std::string block =
      dos::Memory().Load({dos::kEnvironmentSegment, 0}, dos::kEnvironmentBytes);
  // The explicit length 29 is 28 characters and the closing NUL; without it the string would stop
  // before the NUL.
  EXPECT_NE(block.find(std::string("TEV_HOST_SYSTEM_TEST=present\0", 29)),
            std::string::npos);
  const std::string path = dos::ProgramDosPath();
  // The first NUL ends the last variable, the second ends the list, and the word 1 follows with
  // its low byte first.
  EXPECT_NE(block.find(std::string("\0\0\1\0", 4) + path + '\0'),
            std::string::npos);
  EXPECT_EQ(path.substr(0, directory.size()), directory);
}

TEST(EnvironmentBlock, TruncatedToFitKeepingThePath) {
  const std::string path = "C:\\BIN\\X";
  // Behind the variables come 12 bytes that are kept at any limit tested here: the list's NUL, the
  // count word and the 8-character path with its NUL. The variables add 4 + 6 + 4, so 26 in all.
  // With a limit of 19, 7 bytes are left for variables: "A=1" takes 4, and the 3 remaining cannot
  // hold "BB=22".
  EXPECT_EQ(dos::EnvironmentBlockBytes({"A=1", "BB=22", "C=3"}, path, 100),
            std::string("A=1\0BB=22\0C=3\0\0\1\0C:\\BIN\\X\0", 26));
  // Room for the first variable only: the list ends there.
  EXPECT_EQ(dos::EnvironmentBlockBytes({"A=1", "BB=22", "C=3"}, path, 19),
            std::string("A=1\0\0\1\0C:\\BIN\\X\0", 16));
  EXPECT_EQ(dos::EnvironmentBlockBytes({}, path, 100),
            std::string("\0\1\0C:\\BIN\\X\0", 12));

  // Each entry takes 30 bytes with its NUL, 60000 for the whole list.
  std::vector<std::string> many(2000, "VARIABLE=" + std::string(20, 'v'));
  const std::string block =
      dos::EnvironmentBlockBytes(many, path, dos::kEnvironmentBytes);
  EXPECT_LE(block.size(), dos::kEnvironmentBytes);
  // The last path.size() + 4 bytes are the list's NUL, the count word, the path and its NUL.
  EXPECT_EQ(block.substr(block.size() - path.size() - 4),
            std::string("\0\1\0", 3) + path + '\0');
}

}  // namespace
}  // namespace tev
