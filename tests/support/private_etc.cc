// The overlay over /etc.
#include "tests/support/private_etc.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/ipp_printer.h"
#include "tests/support/run_process.h"

namespace tev::testing {

void OverlayEtc() {
  static bool done = false;
  if (done) return;
  EnterPrivateNetwork();
  // The overlay's folders may not lie below the folder it covers, and are
  // kept as long as the process: they go in a folder of their own.
  static TempDir dir;
  const std::string upper = dir.File("upper");
  const std::string work = dir.File("work");
  mkdir(upper.c_str(), 0755);
  mkdir(work.c_str(), 0755);
  const std::string options =
      "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
  if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
    throw std::runtime_error("mount overlay /etc: " +
                             std::string(std::strerror(errno)));
  }
  done = true;
}

}  // namespace tev::testing
