// pcldump: prints what a file of printer bytes says, one line per command:
// offset, bytes in hex, meaning. Reads standard input when no file or "-"
// is named.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "examples/support/pcl_parser.h"

namespace {

// Reads all of `fd`; false with errno set when a read fails.
bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool WriteAll(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: pcldump [FILE]\n");
    return 1;
  }
  std::string name = argc == 2 ? argv[1] : "-";
  std::string input;
  if (name == "-") {
    if (!ReadAll(STDIN_FILENO, input)) {
      std::fprintf(stderr, "pcldump: standard input: %s\n",
                   std::strerror(errno));
      return 1;
    }
  } else {
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !ReadAll(fd, input)) {
      std::fprintf(stderr, "pcldump: %s: %s\n", name.c_str(),
                   std::strerror(errno));
      if (fd >= 0) close(fd);
      return 1;
    }
    close(fd);
  }
  if (!WriteAll(tev::DumpPcl(input))) {
    std::fprintf(stderr, "pcldump: standard output: %s\n",
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
