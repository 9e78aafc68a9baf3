// The process on Linux: descriptors 0 to 2 filled with /dev/null where they
// are closed, the signals that would end it part-way, its end, and the
// lines it writes on standard error.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/terminal_text.h"

namespace tev {

void OpenMissingStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open by now, so this one is the lowest free.
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

// SIGPIPE would end the process on a write to a reader that went away; the
// write fails with EPIPE instead.
void IgnoreBrokenPipe() {
  static bool ignored = false;
  if (ignored) return;
  signal(SIGPIPE, SIG_IGN);
  ignored = true;
}

// SIGXFSZ would end the process on a write past ulimit -f; the write fails
// with EFBIG instead.
void IgnoreFileSizeSignal() {
  static bool ignored = false;
  if (ignored) return;
  signal(SIGXFSZ, SIG_IGN);
  ignored = true;
}

void EndProcess(int status) { std::exit(status); }

void WriteErrorLine(std::string_view text) {
  // A note carries paths, names and a printer's words: on a terminal each
  // of its lines is shown safely, so that an escape sequence in a file name
  // cannot act on the screen. A file or a pipe gets the bytes as they are.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  std::string line;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view part = text.substr(0, end);
    line += terminal ? TerminalText(part) : std::string(part);
    line += '\n';
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tev
