// The note a failed host call leaves for standard error, and raising with
// it: what every part of the Linux host reports its failures through.
#ifndef TEV_PLATFORM_LINUX_HOST_FAILURE_H_
#define TEV_PLATFORM_LINUX_HOST_FAILURE_H_

#include <string>
#include <string_view>

#include "platform/host_note.h"
#include "platform/linux/host_layer.h"

namespace tev {

// Raises `code` with a note naming `where` and strerror(`err`).
[[noreturn]] void RaiseHostErrno(int code, std::string_view where, int err,
                                 std::string_view fix = {});

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_HOST_FAILURE_H_
