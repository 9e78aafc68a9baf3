// The command tail of this run.
#include "platform/console/command_tail.h"

#include <utility>

namespace tev {
namespace {
// Holds a lone carriage return, an empty tail, until SetCommandTail runs.
std::string& Tail() {
  static std::string tail = "\r";
  return tail;
}
}  // namespace

std::string CommandTailFromArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    // Arguments "a" and "b c" give "a b c\r"; none give "\r".
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  tail += '\r';
  return tail;
}

void SetCommandTail(std::string tail) { Tail() = std::move(tail); }

// The view is into the stored string; a later SetCommandTail invalidates it.
std::string_view CommandTail() { return Tail(); }

}  // namespace tev
