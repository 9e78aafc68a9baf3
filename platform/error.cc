// Raising errors, and the note that a host failure leaves for standard error.
#include "platform/error.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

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

const std::string& HostNote() { return Note(); }

std::string TakeHostNote() { return std::exchange(Note(), std::string()); }

void WriteHostNote() {
  std::string line = TakeHostNote();
  if (line.empty()) return;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tev
