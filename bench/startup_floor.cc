// The least a program built and linked like tev can do for a run of
// tev_startup.sh: open the file port named by TEV_LPT1 for appending, write
// the same 21 bytes in one call, close it. Timed against /bin/true it shows
// what the C library's start-up and the exec alone cost on this machine,
// the part of tev's figure that no change to tev can take away.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

int main() {
  const char* path = std::getenv("TEV_LPT1");
  if (path == nullptr) return 2;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  static const char kBytes[] =
      "\x1b"
      "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n";
  const bool written = write(fd, kBytes, sizeof kBytes - 1) ==
                       static_cast<ssize_t>(sizeof kBytes - 1);
  return close(fd) == 0 && written ? 0 : 1;
}
