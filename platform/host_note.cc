// The note that a host failure leaves for standard error.
#include "platform/host_note.h"

#include <utility>

#include "platform/error.h"

namespace tev {
namespace {
// Keeps a single note that RaiseHostFailure overwrites before throwing and TakeHostNote empties,
// so a later failure replaces an unread one.
std::string& Note() {
  static std::string note;
  return note;
}
}  // namespace

std::string HostFailureNote(std::string_view where, std::string_view reason,
                            std::string_view fix) {
  std::string note = "tev: ";
  note.append(where);
  note += ": ";
  note.append(reason);
  if (!fix.empty()) {
    note += "; ";
    note.append(fix);
  }
  return note;
}

void RaiseHostFailure(int code, std::string note) {
  Note() = std::move(note);
  throw Error(code);
}

const std::string& HostNote() { return Note(); }

// The exchange leaves the string surely empty, which a plain move does not promise.
std::string TakeHostNote() { return std::exchange(Note(), std::string()); }

}  // namespace tev
