// Raising errors, and the note that a host failure leaves for standard error.
#include "platform/error.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/terminal_text.h"

namespace tev {
namespace {
std::string& Note() {
  static std::string note;
  return note;
}
}  // namespace

void Raise(int code) { throw Error(code); }

void RaiseHostFailure(int code, std::string note) {
  Note() = std::move(note);
  throw Error(code);
}

std::string_view SystemErrorMessage(int code) {
  switch (code) {
    case 5:
      return "Illegal function call";
    case 9:
      return "Subscript out of range";
    case 24:
      return "Device timeout";
    case 25:
      return "Device fault";
    case 27:
      return "Out of paper";
    case 52:
      return "Bad file number";
    case 53:
      return "File not found";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 64:
      return "Bad file name";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

const std::string& HostNote() { return Note(); }

std::string TakeHostNote() { return std::exchange(Note(), std::string()); }

void WriteHostNote() {
  const std::string note = TakeHostNote();
  if (!note.empty()) WriteErrorLine(note);
}

void IgnoreBrokenPipe() {
  static bool ignored = false;
  if (ignored) return;
  signal(SIGPIPE, SIG_IGN);
  ignored = true;
}

void IgnoreFileSizeSignal() {
  static bool ignored = false;
  if (ignored) return;
  signal(SIGXFSZ, SIG_IGN);
  ignored = true;
}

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
