// pcldump as a user runs it: from a file, from standard input, and the
// failures it reports.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::RunProcess;
using testing::TempDir;

// Runs pcldump as a process and compares its decoded lines, exit status and messages exactly. Jobs
// reach it as a file, as standard input, or as the file that a run of tev has just written. The
// failure tests use system files, a reset socket and a shell that redirects output to a full
// device, to make reads and writes fail at a known point. The two option helpers decide what
// standard input holds: given bytes, or nothing.
testing::ProcessOptions WithInput(std::string input) {
  testing::ProcessOptions options;
  options.input = std::move(input);
  return options;
}

testing::ProcessOptions WithNullInput() {
  testing::ProcessOptions options;
  options.null_input = true;
  return options;
}

// A short job whose dump can be followed by hand: the escape sequence takes five bytes, so the
// first CR stands at offset 5 and the last LF at 9. It holds no zero byte, so it converts to a
// string whole.
constexpr char kJob[] = "\x1b&l1O\r\n\x0c\r\n";
constexpr char kJobDump[] =
    "00000000  1B 26 6C 31 4F           ESC &l1O - landscape\n"
    "00000005  0D                       CR - carriage return\n"
    "00000006  0A                       LF - line feed\n"
    "00000007  0C                       FF - form feed\n"
    "00000008  0D                       CR - carriage return\n"
    "00000009  0A                       LF - line feed\n";

TEST(Pcldump, ReadsAFileOrStandardInput) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("job.prn"), kJob);
  auto from_file = RunProcess("pcldump", {dir.File("job.prn")});
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_file.out, kJobDump);
  EXPECT_EQ(from_file.err, "");
  // No argument and a single dash both mean standard input, and must give the same dump as the
  // file.
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    auto from_input = RunProcess("pcldump", args, WithInput(kJob));
    EXPECT_EQ(from_input.status, 0);
    EXPECT_EQ(from_input.out, kJobDump);
  }
  // Empty input is no error: status 0 and not a single line.
  auto empty = RunProcess("pcldump", {}, WithNullInput());
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

TEST(Pcldump, FailsWithAMessageWhenTheInputCannotBeRead) {
  TempDir dir;
  // The absent file and the directory are reported with the system's own error text after the
  // path; two file names are refused with the usage line instead.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{dir.File("absent.prn")},
       "pcldump: " + dir.File("absent.prn") + ": No such file or directory\n"},
      {{dir.path()}, "pcldump: " + dir.path() + ": Is a directory\n"},
      {{"a.prn", "b.prn"}, "usage: pcldump [FILE]\n"},
  };
  for (const Case& c : cases) {
    // Standard input is empty here, so a tool that wrongly fell back to it would end with status 0
    // and fail the check.
    auto result = RunProcess("pcldump", c.args, WithNullInput());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(Pcldump, ReportsAnOutputThatCannotBeWritten) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("job.prn"), kJob);
  // After -c, the shell takes the next two arguments as $0 and $1, so the paths need no quoting
  // inside the script. exec puts pcldump in the shell's place, which makes the status below its
  // own.
  auto result = RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full",
                  testing::BuiltTool("pcldump"), dir.File("job.prn")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "pcldump: standard output: No space left on device\n");
}

// The dry run the manual describes: tev writes to a file, pcldump reads it.
TEST(Pcldump, DecodesWhatTevSentToAFilePort) {
  // The first case gives the options in a mixed order, yet the dump starts with the reset and ends
  // with the self test: tev sends them in its own fixed order. Offsets add up from line to line:
  // the pitch command at 0B is six bytes long, so its backspace stands at 11. The COM1 case
  // differs from the LPT ones in sending a bare CR after each command, with no LF.
  struct Case {
    std::string variable;
    std::vector<std::string> args;
    std::string dump;
  } cases[] = {
      {"TEV_LPT1",
       {"/TEST", "/FF", "/FEED:TRAY", "/DRAFT", "/CPI:17", "/LANDSCAPE",
        "/RESET"},
       "00000000  1B 45                    ESC E - printer reset\n"
       "00000002  0D                       CR - carriage return\n"
       "00000003  0A                       LF - line feed\n"
       "00000004  1B 26 6C 31 4F           ESC &l1O - landscape\n"
       "00000009  0D                       CR - carriage return\n"
       "0000000A  0A                       LF - line feed\n"
       "0000000B  1B 28 73 31 36 48        ESC (s16H - pitch 16 cpi\n"
       "00000011  08                       BS - backspace\n"
       "00000012  0D                       CR - carriage return\n"
       "00000013  0D                       CR - carriage return\n"
       "00000014  0A                       LF - line feed\n"
       "00000015  1B 28 73 31 51           ESC (s1Q - draft\n"
       "0000001A  08                       BS - backspace\n"
       "0000001B  0D                       CR - carriage return\n"
       "0000001C  0D                       CR - carriage return\n"
       "0000001D  0A                       LF - line feed\n"
       "0000001E  1B 26 6C 31 48           ESC &l1H - tray feed\n"
       "00000023  0D                       CR - carriage return\n"
       "00000024  0A                       LF - line feed\n"
       "00000025  0C                       FF - form feed\n"
       "00000026  0D                       CR - carriage return\n"
       "00000027  0A                       LF - line feed\n"
       "00000028  1B 7A                    ESC z - self test\n"
       "0000002A  0D                       CR - carriage return\n"
       "0000002B  0A                       LF - line feed\n"},
      {"TEV_LPT2",
       {"/PORT:LPT2", "/LQ"},
       "00000000  1B 28 73 32 51           ESC (s2Q - letter quality\n"
       "00000005  08                       BS - backspace\n"
       "00000006  0D                       CR - carriage return\n"
       "00000007  0A                       LF - line feed\n"
       "00000008  0D                       CR - carriage return\n"
       "00000009  0A                       LF - line feed\n"},
      {"TEV_COM1",
       {"/PORT:COM1", "/FEED:ENVELOPE", "/PORTRAIT"},
       "00000000  1B 26 6C 30 4F           ESC &l0O - portrait\n"
       "00000005  0D                       CR - carriage return\n"
       "00000006  1B 26 6C 33 48           ESC &l3H - envelope feed\n"
       "0000000B  0D                       CR - carriage return\n"},
  };
  for (const Case& c : cases) {
    // Each case has its own directory, so no job adds to the bytes of an earlier one.
    TempDir dir;
    std::string job = dir.File("job.prn");
    testing::ProcessOptions options = WithNullInput();
    // The variable named after the port gives the file that tev writes in place of the device.
    options.env = {{c.variable, job}};
    auto run = RunProcess("tev", c.args, options);
    // Stops the test here, since a dump says nothing about a job that was not sent.
    ASSERT_EQ(run.status, 0) << c.variable << run.out << run.err;
    auto dump = RunProcess("pcldump", {job}, WithNullInput());
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, c.dump) << c.variable;
  }
}

TEST(Pcldump, ShowsWhatItReadBeforeAReadFails) {
  // An input that fails at once.
  auto at_once = RunProcess("pcldump", {"/proc/self/mem"}, WithNullInput());
  EXPECT_EQ(at_once.status, 1);
  EXPECT_EQ(at_once.out, "");
  EXPECT_EQ(at_once.err, "pcldump: /proc/self/mem: Input/output error\n");

  // A socket whose peer resets it after a reset command and half an
  // escape: the command is shown, the half escape is not taken for the end
  // of the input.
  int sockets[2];
  // Made without SOCK_CLOEXEC, since the shell started below must inherit the input end to
  // redirect from its number.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  int peer = sockets[0];
  int input = sockets[1];
  // Unread bytes at the peer make its close a reset.
  ASSERT_EQ(write(input, "x", 1), 1);
  // Six bytes: ESC E, then ESC &l1 without the letter that would end it. The E is written as \x45
  // because a plain E after \x1b would be read as one more hex digit.
  ASSERT_EQ(write(peer, "\x1b\x45\x1b&l1", 6), 6);
  // Closed before pcldump starts, so the reset already waits behind the six queued bytes and the
  // outcome does not depend on timing.
  close(peer);
  auto reset =
      RunProcess("/bin/sh", {"-c", "exec \"$0\" <&" + std::to_string(input),
                             testing::BuiltTool("pcldump")});
  close(input);
  EXPECT_EQ(reset.status, 1);
  // Only the complete command is shown. The status and message then tell this from an input that
  // simply ended.
  EXPECT_EQ(reset.out,
            "00000000  1B 45                    ESC E - printer reset\n");
  EXPECT_EQ(reset.err, "pcldump: standard input: Connection reset by peer\n");
}

TEST(Pcldump, StopsAtTheFirstWriteThatFails) {
  // An endless input: only the failed write ends the run.
  auto result = RunProcess("/bin/sh", {"-c", "exec \"$0\" /dev/zero >/dev/full",
                                       testing::BuiltTool("pcldump")});
  // Checked first, since a run that had to be stopped would give a status and message that say
  // nothing about the write.
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "pcldump: standard output: No space left on device\n");
}

TEST(Pcldump, TakesEveryByteAfterAnEndlessCountAsData) {
  // More data than pcldump holds: the command's line goes out before its
  // data, and the end of the input shows on the last data line.
  TempDir dir;
  // The twenty nines exceed the largest 64-bit value, 18446744073709551615, so the count can
  // neither be stored as such a number nor reached by the data. The command is 3 + 20 + 1 = 24
  // bytes long, which puts the first data byte at offset 18 hex.
  std::string job = "\x1b*b99999999999999999999W";
  // Three bytes more than a multiple of eight, so the last data line is a short one.
  std::string data(1536 * 1024 + 3, 'A');
  // Writes ESC E CR LF over bytes 8 to 11 of the data, at the start of the second data line. They
  // must show as data there, not as a reset and two control codes.
  std::copy_n("\x1b\x45\r\n", 4, data.begin() + 8);
  testing::WriteFileBytes(dir.File("job.prn"), job + data);
  auto result = RunProcess("pcldump", {dir.File("job.prn")}, WithNullInput());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string first_lines =
      "00000000  1B 2A 62 39 39 39 39 39 39 39 39 39 39 39 39 39 39 39 39 39 "
      "39 39 39 57  ESC *b99999999999999999999W - raster data, "
      "99999999999999999999 bytes\n"
      "00000018  41 41 41 41 41 41 41 41  data\n"
      "00000020  1B 45 0D 0A 41 41 41 41  data\n";
  // The data starts at 18 hex and its full lines cover 180000 hex bytes, so the last three bytes
  // stand at 180018. The number present is 1536 * 1024 + 3 = 1572867.
  std::string last_line =
      "00180018  41 41 41                 data (truncated: 1572867 present)\n";
  EXPECT_EQ(result.out.substr(0, first_lines.size()), first_lines);
  ASSERT_GE(result.out.size(), last_line.size());
  EXPECT_EQ(result.out.substr(result.out.size() - last_line.size()), last_line);
  // One line for the command, 1572864 / 8 = 196608 full data lines and the short last one. The
  // count catches lines lost or doubled in the middle, which the comparisons of start and end
  // would miss.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'),
            1 + 196608 + 1);
}

}  // namespace
}  // namespace tev
