// The keyboard's poll and wait, and its raw mode for a scope, over the keys
// the host reads (platform/host.h).
#include "platform/console/keyboard.h"

#include "platform/error.h"
#include "platform/host.h"

namespace tev {

std::string PollKeyboard() {
  RawKeyboardMode raw;
  bool at_end = false;
  return NextKey(0, at_end).value_or(std::string());
}

std::string WaitKeyboard() {
  RawKeyboardMode raw;
  bool at_end = false;
  std::optional<std::string> key = NextKey(-1, at_end);
  if (!key) Raise(kErrorInputPastEnd);
  return *key;
}

RawKeyboardMode::RawKeyboardMode() { active_ = EnterRawKeyboardMode(saved_); }

RawKeyboardMode::~RawKeyboardMode() {
  if (active_) RestoreKeyboardMode(saved_);
}

}  // namespace tev
