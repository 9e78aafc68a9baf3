// CopyFileBlocks on real files: the 512-byte block rule with and without
// Ctrl-Z, the destination's end, and the file access's errors.
#include "utility/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/linux/dos/dos_names.h"
#include "tests/support/pty_keyboard.h"
#include "tests/support/run_process.h"

namespace tev {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr char kCtrlZ = 0x1A;

// `size` bytes that are never Ctrl-Z, with Ctrl-Z at the given offsets.
std::string Source(std::size_t size, std::vector<std::size_t> ctrl_z = {}) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('A' + i % 23);
  }
  for (std::size_t at : ctrl_z) bytes[at] = kCtrlZ;
  return bytes;
}

int RaisedCode(const std::string& from, const std::string& to) {
  try {
    CopyFileBlocks(from, to);
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

void ExpectNothingOpen() {
  for (int number = 1; number <= 4; ++number) {
    EXPECT_EQ(FindFile(number), nullptr) << "file number " << number;
  }
}

TEST(CopyFileBlocks, BlockRuleAndCtrlZ) {
  const struct {
    std::size_t size;
    std::vector<std::size_t> ctrl_z;
    std::size_t copied;
  } cases[] = {
      {0, {}, 0},
      {511, {}, 511},
      {511, {100}, 101},
      {511, {510}, 511},
      {512, {}, 512},
      {512, {100}, 512},  // a block read whole is copied whole
      {513, {}, 513},
      {513, {100}, 513},
      {513, {512}, 513},
      {1024, {}, 1024},
      {1024, {0, 600, 1023}, 1024},
      {1500, {}, 1500},
      {1500, {1399}, 1400},  // the 1,400th byte is Ctrl-Z
      {1500, {1399, 1450}, 1400},
      {1500, {10, 1100}, 1101},
      {1500, {1024}, 1025},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string source = Source(c.size, c.ctrl_z);
    WriteFileBytes(dir.File("src.bin"), source);
    std::filesystem::remove(dir.File("dst.bin"));
    CopyFileBlocks(dir.File("src.bin"), dir.File("dst.bin"));
    EXPECT_EQ(ReadFileBytes(dir.File("dst.bin")), source.substr(0, c.copied))
        << c.size << " bytes";
    ExpectNothingOpen();
  }
}

TEST(CopyFileBlocks, LargeSourceKeepsTheRuleAcrossTheBulkCopy) {
  // Ctrl-Z inside whole blocks everywhere, and in the last short block.
  const std::size_t tail = 300;  // the short block that meets the end
  const std::size_t size = (std::size_t{3} << 20) + 1024 + tail;
  std::vector<std::size_t> marks;
  for (std::size_t at = 7; at < size - tail; at += 4099) marks.push_back(at);
  marks.push_back(size - tail + 100);
  const std::string source = Source(size, marks);
  TempDir dir;
  WriteFileBytes(dir.File("big"), source);
  CopyFileBlocks(dir.File("big"), dir.File("copy"));
  const std::string copy = ReadFileBytes(dir.File("copy"));
  ASSERT_EQ(copy.size(), size - tail + 101);
  EXPECT_TRUE(copy == source.substr(0, copy.size()));
}

TEST(CopyFileBlocks, LongerDestinationEndsWhereTheCopyEnds) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), Source(1500, {1399}));
  WriteFileBytes(dir.File("dst"), std::string(5000, 'x'));
  CopyFileBlocks(dir.File("src"), dir.File("dst"));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")),
            Source(1500, {1399}).substr(0, 1400));

  WriteFileBytes(dir.File("empty"), "");
  CopyFileBlocks(dir.File("empty"), dir.File("dst"));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "");
}

TEST(CopyFileBlocks, CopyOntoItselfRaises75AndLeavesTheFile) {
  TempDir dir;
  const std::string source = Source(1500, {100, 1399});
  WriteFileBytes(dir.File("same"), source);
  EXPECT_EQ(RaisedCode(dir.File("same"), dir.File("same")), 75);
  EXPECT_EQ(TakeHostNote(), std::filesystem::canonical(dir.path()).string() +
                                "/same: a file cannot be copied onto itself");
  EXPECT_EQ(ReadFileBytes(dir.File("same")), source);
  ExpectNothingOpen();
}

TEST(CopyFileBlocks, DosNamesResolveThroughTheDriveModel) {
  TempDir dir;
  WriteFileBytes(dir.File("Mixed.Txt"), "text\x1a");
  std::string dos_dir = "C:" + dos::UpperAscii(dir.path());
  for (char& c : dos_dir) {
    if (c == '/') c = '\\';
  }
  CopyFileBlocks(dos_dir + "\\MIXED.TXT", dos_dir + "\\COPY.TXT");
  EXPECT_EQ(ReadFileBytes(dir.File("COPY.TXT")), "text\x1a");
}

TEST(CopyFileBlocks, MissingSourceRaises53AndCreatesNothing) {
  TempDir dir;
  EXPECT_EQ(RaisedCode(dir.File("nothing"), dir.File("dst")), 53);
  EXPECT_FALSE(std::filesystem::exists(dir.File("nothing")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("dst")));
  ExpectNothingOpen();
}

TEST(CopyFileBlocks, OpenErrors) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), "abc");
  std::filesystem::create_directory(dir.File("sub"));
  const struct {
    std::string from, to;
    int code;
  } cases[] = {
      {dir.File("no/such/src"), dir.File("dst"), 76},
      {dir.File("src"), dir.File("no/such/dst"), 76},
      {"Q:\\SRC", dir.File("dst"), 76},
      {dir.File("sub"), dir.File("dst"), 75},
      {dir.File("src"), dir.File("sub"), 75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RaisedCode(c.from, c.to), c.code) << c.from << " -> " << c.to;
    ExpectNothingOpen();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("dst")));
}

TEST(CopyFileBlocks, FullDeviceRaises61AndLeavesNothingOpen) {
  TempDir dir;
  for (std::size_t size : {100u, 1500u, 70000u}) {
    WriteFileBytes(dir.File("src"), Source(size));
    for (const std::string& full :
         {std::string("/dev/full"), std::string("C:\\DEV\\FULL")}) {
      EXPECT_EQ(RaisedCode(dir.File("src"), full), 61) << size << " " << full;
      ExpectNothingOpen();
    }
  }
}

TEST(CopyFileBlocks, ReadOnlyDestinationRaises75) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), "abc");
  WriteFileBytes(dir.File("dst"), "old");
  chmod(dir.File("dst").c_str(), 0444);
  EXPECT_EQ(RaisedCode(dir.File("src"), dir.File("dst")), 75);
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "old");
  EXPECT_EQ(
      HostNote(),
      dir.File("dst") + ": the file does not allow this access (read-only)");
  ExpectNothingOpen();
}

TEST(CopyFileBlocks, PipeSourceFollowsTheSameRule) {
  TempDir dir;
  const std::string source = Source(1500, {600, 1399});
  testing::PipeKeyboard input(source);
  CopyFileBlocks("/dev/stdin", dir.File("dst"));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), source.substr(0, 1400));
}

TEST(CopyFileBlocks, PipeDestinationWaitsForItsReader) {
  TempDir dir;
  const std::string source = Source(1500, {1399});
  WriteFileBytes(dir.File("src"), source);
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0644), 0);
  std::string received;
  std::thread reader([&] {
    // Comes late, after a copy that did not wait would be over.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int fd = open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    pollfd wait = {fd, POLLIN, 0};
    char buffer[4096];
    while (poll(&wait, 1, 5000) > 0) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
  });
  CopyFileBlocks(dir.File("src"), dir.File("pipe"));
  reader.join();
  EXPECT_EQ(received, source.substr(0, 1400));
  ExpectNothingOpen();
}

}  // namespace
}  // namespace tev
