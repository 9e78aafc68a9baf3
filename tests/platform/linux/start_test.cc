// The programs' start of the C library: what a program relies on before
// and after main, and the standard descriptors of a set-user-ID run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/run_process.h"

namespace tev::testing {
namespace {

#if defined(__x86_64__)
constexpr char kGuards[] = "stack guard: ok\npointer guard: ok\n";
#else
constexpr char kGuards[] = "";
#endif

TEST(ProgramStart, GivesTheProgramWhatItReliesOnBeforeAndAfterMain) {
  ProcessOptions options;
  options.env = {{"START_PROBE", "here"}};
  options.unset_env = {"LD_LIBRARY_PATH"};
  const ProcessResult run =
      RunProcess(BuiltTool("start_probe"), {"one", "two words"}, options);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string("constructors: preinit constructor object \n"
                                 "arguments: 3 one two words \n"
                                 "environment: here\n"
                                 "library path: (none)\n"
                                 "secure: 0\n"
                                 "standard input open: yes\n"
                                 "errno: ok\n"
                                 "page size: ok\n"
                                 "signal stack size: ok\n") +
                         kGuards +
                         "exception: ok\n"
                         "long jump: ok\n"
                         "thread: ok\n"
                         "string routines: ok\n"
                         "buffered at exit\n"
                         "exit: atexit\n"
                         "exit: object\n"
                         "exit: destructor\n");
}

// A set-user-ID program started with a standard descriptor closed gets it
// open on /dev/null, so that a file it opens cannot take its place, and
// loses the variables that would steer the library.
TEST(ProgramStart, SetUserIdRunGetsItsStandardInputAndLosesTheLibraryPath) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string probe = dir.File("start_probe");
  std::filesystem::copy_file(BuiltTool("start_probe"), probe);
  ASSERT_EQ(chown(probe.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(probe.c_str(), 04755), 0);
  ProcessOptions options;
  options.env = {{"LD_LIBRARY_PATH", "/nowhere"}};
  options.closed = {0};
  // Run as nobody: the kernel marks the run secure only when the file's
  // owner is not the one who starts it.
  const ProcessResult run = RunProcess(
      "/usr/bin/setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", probe}, options);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.out.find("library path: (none)\nsecure: 1\n"
                         "standard input open: yes\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace tev::testing
