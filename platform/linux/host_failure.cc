// Notes of failed host calls.
#include "platform/linux/host_failure.h"

#include <cstring>

#include "platform/error.h"
#include "platform/host_note.h"

namespace tev {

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

void RaiseHostErrno(int code, std::string_view where, int err,
                    std::string_view fix) {
  RaiseHostFailure(code, HostFailureNote(where, std::strerror(err), fix));
}

}  // namespace tev
