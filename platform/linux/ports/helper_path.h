// Where tev finds its helper programs: in the libexec directory that
// belongs to the running program's own directory, found through
// /proc/self/exe, never through PATH or the environment.
#ifndef TEV_PLATFORM_LINUX_PORTS_HELPER_PATH_H_
#define TEV_PLATFORM_LINUX_PORTS_HELPER_PATH_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"

namespace tev {

// The helper `name` ("tev-ipp", "tev-net") beside the running program's
// libexec directory; empty when the program's own path is not known.
std::string HelperPath(std::string_view name);

// The helper that a port at `where` needs, ready to run: raises 68 with a
// note when the program's own path is unknown or the helper cannot run.
// `kind` names it in the note ("IPP helper"), and `package` is the
// library it needs, which the note advises installing.
std::string FindHelper(std::string_view where, std::string_view name,
                       std::string_view kind, std::string_view package);

// Raises 68 when the helper program `helper` cannot run for `err`: the
// note names it as the `kind` ("IPP helper", "network helper") by its
// normal path and advises installing tev's package again, which brings in
// `package`, the library the helper needs.
[[noreturn]] void RaiseMissingHelper(std::string_view where,
                                     std::string_view kind,
                                     std::string_view helper, int err,
                                     std::string_view package);

// `path` with "." and "dir/.." parts taken out, for a note; the
// program's own path has no symbolic links, so this names the same file.
std::string NormalPath(std::string_view path);

// Runs `path` in place of the helper `name` for the lifetime of the
// object (tests).
class ScopedHelper {
 public:
  ScopedHelper(std::string_view name, std::string path);
  ~ScopedHelper();
  ScopedHelper(const ScopedHelper&) = delete;
  ScopedHelper& operator=(const ScopedHelper&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_HELPER_PATH_H_
