// Notes of failed host calls.
#include "platform/linux/host_failure.h"

#include <cstring>

#include "platform/error.h"
#include "platform/host_note.h"

namespace tev {

void RaiseHostErrno(int code, std::string_view where, int err,
                    std::string_view fix) {
  RaiseHostFailure(code, HostFailureNote(where, std::strerror(err), fix));
}

}  // namespace tev
