// CopyFileBlocks on real files: the 512-byte block rule with and without
// Ctrl-Z, the destination's end, and the file access's errors.
#include "utility/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/dos/dos_names.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/host_note.h"
#include "tests/support/pty_keyboard.h"
#include "tests/support/run_process.h"
#include "utility/system.h"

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

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(CopyFileBlocks, NewDestinationIsNoMoreOpenThanItsSource) {
  const struct {
    mode_t source, umask, copy;
  } cases[] = {
      {0600, 022, 0600},  {0640, 022, 0640}, {0755, 022, 0755},
      {0666, 022, 0644},  {0666, 077, 0600}, {0444, 022, 0444},
      {04755, 022, 0755},  // set-user-ID is not the copy's to have
  };
  TempDir dir;
  const mode_t saved = umask(022);
  for (const auto& c : cases) {
    WriteFileBytes(dir.File("src"), "data");
    ASSERT_EQ(chmod(dir.File("src").c_str(), c.source), 0);
    std::filesystem::remove(dir.File("dst"));
    umask(c.umask);
    CopyFileBlocks(dir.File("src"), dir.File("dst"));
    umask(022);
    EXPECT_EQ(ModeOf(dir.File("dst")), c.copy)
        << std::oct << c.source << " under umask " << c.umask;
    EXPECT_EQ(ReadFileBytes(dir.File("dst")), "data");
  }
  umask(saved);
}

TEST(CopyFileBlocks, ExistingDestinationKeepsItsModeAndOwner) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), "new");
  ASSERT_EQ(chmod(dir.File("src").c_str(), 0666), 0);
  WriteFileBytes(dir.File("dst"), "old bytes");
  ASSERT_EQ(chmod(dir.File("dst").c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.File("dst").c_str(), 65534, 65534), 0);
  }
  CopyFileBlocks(dir.File("src"), dir.File("dst"));
  struct stat st;
  ASSERT_EQ(stat(dir.File("dst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "new");
}

TEST(CopyFileBlocks, UnfinishedCopyLeavesTheDestinationShort) {
  // The source is a pipe that gives nothing yet: the copy stands part-way.
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  WriteFileBytes(dir.File("dst"), std::string(5000, 'o'));
  std::thread copy([&] { CopyFileBlocks(dir.File("pipe"), dir.File("dst")); });
  const int writer = open(dir.File("pipe").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::uintmax_t size = 5000;
  for (int wait_ms = 0; wait_ms < 5000 && size != 0; wait_ms += 10) {
    SleepMs(10);
    size = std::filesystem::file_size(dir.File("dst"));
  }
  EXPECT_EQ(size, 0u) << "old bytes stand while the copy waits";
  ASSERT_EQ(write(writer, "new", 3), 3);
  close(writer);
  copy.join();
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "new");
}

TEST(CopyFileBlocks, SourceIsOpenedForReadingOnly) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), Source(1500, {1399}));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.File("src").c_str(),
                              IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY),
            0);
  CopyFileBlocks(dir.File("src"), dir.File("dst"));
  alignas(inotify_event) char buffer[4096];
  std::string seen;
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_CLOSE_WRITE) seen += "close-write ";
      if (event->mask & IN_CLOSE_NOWRITE) seen += "close-nowrite ";
      if (event->mask & IN_MODIFY) seen += "modify ";
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  EXPECT_EQ(seen, "close-nowrite ");
}

// Writes `bytes` at `offset` of a file that is `size` bytes long and holds
// nothing else: the rest is holes.
void WriteSparse(const std::string& path, off_t size,
                 std::vector<std::pair<off_t, std::string>> pieces) {
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  for (const auto& [offset, bytes] : pieces) {
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset),
              static_cast<ssize_t>(bytes.size()));
  }
  close(fd);
}

TEST(CopyFileBlocks, HolesStayHoles) {
  constexpr off_t kMiB = 1 << 20;
  const struct {
    const char* what;
    off_t size;
    std::vector<std::pair<off_t, std::string>> pieces;
    std::size_t copied;
    blkcnt_t most_blocks;  // of 512 bytes
  } cases[] = {
      {"4 bytes, then a hole to the end",
       64 * kMiB,
       {{0, "abcd"}},
       std::size_t{64} << 20,
       16},
      {"a hole first, data in the middle, an end mark in the last block",
       32 * kMiB + 100,
       {{16 * kMiB, "mid"}, {32 * kMiB + 10, "end\x1a"}},
       (std::size_t{32} << 20) + 14,
       32},
      // The short block that meets the end lies in the hole: no Ctrl-Z in
      // it, so it is copied as it is, and as a hole, in no block of its own.
      {"4 bytes, then a hole through the short last block",
       64 * kMiB + 100,
       {{0, "abcd"}},
       (std::size_t{64} << 20) + 100,
       8},
      {"data in the last whole block, then a hole through the short one",
       kMiB + 4096 + 300,
       {{kMiB, "end\x1a"}},
       std::size_t{kMiB} + 4096 + 300,
       8},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteSparse(dir.File("src"), c.size, c.pieces);
    std::filesystem::remove(dir.File("dst"));
    CopyFileBlocks(dir.File("src"), dir.File("dst"));
    struct stat st;
    ASSERT_EQ(stat(dir.File("dst").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks, c.most_blocks) << c.what;
    std::string expected = ReadFileBytes(dir.File("src"));
    expected.resize(c.copied);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), c.copied) << c.what;
    EXPECT_TRUE(ReadFileBytes(dir.File("dst")) == expected) << c.what;
  }
}

// Two files on two file systems can have one inode number; only the device
// tells them apart. Both are the first file of a fresh tmpfs, mounted in a
// mount namespace of a child of its own, so the host sees none of it.
TEST(CopyFileBlocks, SameInodeOnAnotherFileSystemIsAnotherFile) {
  ASSERT_EQ(geteuid(), 0u) << "mounting needs root";
  TempDir dir;
  const std::string a = dir.File("a");
  const std::string b = dir.File("b");
  std::filesystem::create_directory(a);
  std::filesystem::create_directory(b);
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tev-a", a.c_str(), "tmpfs", 0, "size=1m") != 0 ||
        mount("tev-b", b.c_str(), "tmpfs", 0, "size=1m") != 0) {
      _exit(10);
    }
    WriteFileBytes(a + "/f", "from a\x1a");
    WriteFileBytes(b + "/f", "b's own");
    struct stat in_a;
    struct stat in_b;
    if (stat((a + "/f").c_str(), &in_a) != 0 ||
        stat((b + "/f").c_str(), &in_b) != 0 || in_a.st_ino != in_b.st_ino) {
      _exit(11);
    }
    const int code = RaisedCode(a + "/f", b + "/f");
    if (code != 0) _exit(code);
    _exit(ReadFileBytes(b + "/f") == "from a\x1a" ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: no mounts; 11: the inode numbers differ; 12: wrong bytes.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// An existing destination on a file system mounted read-only opens for
// reading only; the note says the file system is read-only, which is what
// the user can change, not that the file is. A tmpfs in a mount namespace
// of a child of its own.
TEST(CopyFileBlocks, ReadOnlyFileSystemIsNamedInTheNote) {
  ASSERT_EQ(geteuid(), 0u) << "mounting needs root";
  TempDir dir;
  WriteFileBytes(dir.File("src"), "new\x1a");
  const std::string volume = dir.File("volume");
  std::filesystem::create_directory(volume);
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tev-ro", volume.c_str(), "tmpfs", 0, "size=1m") != 0) {
      _exit(10);
    }
    WriteFileBytes(volume + "/dst", "old");
    if (mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
              nullptr) != 0) {
      _exit(10);
    }
    if (RaisedCode(dir.File("src"), volume + "/dst") != 75) _exit(11);
    const std::string note = TakeHostNote();
    if (note != std::filesystem::canonical(volume).string() +
                    "/dst: Read-only file system") {
      _exit(12);
    }
    _exit(ReadFileBytes(volume + "/dst") == "old" ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: no mount; 11: another code; 12: another note; 13: the file changed.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The device of a loop device over a file on a full file system (a tmpfs of
// 1 MiB, in a mount namespace of a child of its own): a write goes to its
// cache and succeeds, only the flush to the disk fails. With the verify
// flag on, the copy is flushed and that failure reported; without it the
// copy ends well, which shows that the flush alone brings it to light.
TEST(CopyFileBlocks, VerifiedCopyReportsAFlushThatFails) {
  ASSERT_EQ(geteuid(), 0u) << "loop devices need root";
  TempDir dir;
  const std::string source = dir.File("src");
  WriteFileBytes(source, std::string(std::size_t{4} << 20, 'v'));
  const std::string volume = dir.File("volume");
  std::filesystem::create_directory(volume);
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tev-full", volume.c_str(), "tmpfs", 0, "size=1m") != 0) {
      _exit(10);
    }
    const std::string backing = volume + "/disk";
    const int fd = open(backing.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0 || ftruncate(fd, off_t{16} << 20) != 0) _exit(10);
    close(fd);
    const testing::ProcessResult attach =
        testing::RunProcess("/usr/sbin/losetup", {"--find", "--show", backing});
    if (attach.status != 0) _exit(11);
    const std::string device = attach.out.substr(0, attach.out.find('\n'));
    const int unverified = RaisedCode(source, device);
    SetVerifyFlag(1);
    const int verified = RaisedCode(source, device);
    SetVerifyFlag(0);
    TakeHostNote();
    testing::RunProcess("/usr/sbin/losetup", {"--detach", device});
    if (unverified != 0) _exit(12);
    // 57 for an I/O error, 61 where the loop device passes the full file
    // system on.
    _exit(verified == 57 || verified == 61 ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: no mount; 11: no loop device; 12: the copy without the verify flag
  // failed; 13: the verified copy was not reported.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CopyFileBlocks, DosNamesResolveThroughTheDriveModel) {
  TempDir dir;
  WriteFileBytes(dir.File("Mixed.Txt"), "text\x1a");
  std::string dos_dir = "C:" + UpperAscii(dir.path());
  for (char& c : dos_dir) {
    if (c == '/') c = '\\';
  }
  CopyFileBlocks(dos_dir + "\\MIXED.TXT", dos_dir + "\\COPY.TXT");
  EXPECT_EQ(ReadFileBytes(dir.File("COPY.TXT")), "text\x1a");
}

// To DOS "NEW." is the name NEW without an extension: the new file takes
// that name, so NEW reaches it and no host name ends with a point.
TEST(CopyFileBlocks, NewNameWithAClosingPointIsMadeWithoutIt) {
  TempDir dir;
  WriteFileBytes(dir.File("src"), "one\x1a");
  CopyFileBlocks(dir.File("src"), dir.File("NEW."));
  EXPECT_FALSE(std::filesystem::exists(dir.File("NEW.")));
  EXPECT_EQ(ReadFileBytes(dir.File("NEW")), "one\x1a");
  WriteFileBytes(dir.File("src"), "two\x1a");
  CopyFileBlocks(dir.File("src"), dir.File("new"));
  EXPECT_EQ(ReadFileBytes(dir.File("NEW")), "two\x1a");
  EXPECT_FALSE(std::filesystem::exists(dir.File("new")));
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
    SleepMs(200);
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
