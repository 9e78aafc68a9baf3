// The holder: a child that execs sleep under the name asked for, with the
// port open across the exec.
#include "tests/support/port_holding_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tev::testing {
namespace {

constexpr uid_t kNobody = 65534;

bool DropToNobody() {
  return setgroups(0, nullptr) == 0 &&
         setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

}  // namespace

PortHoldingProcess::PortHoldingProcess(const std::string& path,
                                       const Options& options) {
  // Its program: sleep, by a link of the holder's name.
  const std::string program = dir_.File(options.name);
  if (symlink("/bin/sleep", program.c_str()) != 0) {
    throw std::runtime_error("symlink: " + std::string(std::strerror(errno)));
  }
  chmod(dir_.path().c_str(), 0755);
  // The holder writes its id here; the end of the pipe, closed by the
  // exec, says that it runs as its program.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  parent_ = fork();
  if (parent_ < 0) throw std::runtime_error("fork");
  if (parent_ == 0) {
    close(ready[0]);
    if (!options.parent_name.empty()) {
      prctl(PR_SET_NAME, options.parent_name.c_str());
    }
    if (options.as_nobody && geteuid() == 0 && !DropToNobody()) _exit(125);
    const pid_t holder = fork();
    if (holder == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0) _exit(126);
      if (options.hold == Hold::kLock ? flock(fd, LOCK_EX) != 0
                                      : ioctl(fd, TIOCEXCL) != 0) {
        _exit(126);
      }
      const pid_t self = getpid();
      if (write(ready[1], &self, sizeof self) != sizeof self) _exit(126);
      const std::string printer = "PRINTER=" + options.printer;
      char* const env[] = {const_cast<char*>(printer.c_str()), nullptr};
      char* const args[] = {const_cast<char*>(options.name.c_str()),
                            const_cast<char*>("120"), nullptr};
      execve(program.c_str(), args, options.printer.empty() ? args + 2 : env);
      _exit(127);
    }
    close(ready[1]);
    int status = 0;
    if (holder > 0) waitpid(holder, &status, 0);
    _exit(0);
  }
  close(ready[1]);
  pid_t holder = -1;
  const bool told = read(ready[0], &holder, sizeof holder) == sizeof holder;
  char rest;
  // End of file once the holder runs its program (or has ended).
  while (read(ready[0], &rest, 1) > 0) {
  }
  close(ready[0]);
  if (!told) {
    Release();
    throw std::runtime_error("the holder could not hold " + path);
  }
  holder_ = holder;
}

PortHoldingProcess::~PortHoldingProcess() { Release(); }

void PortHoldingProcess::Release() {
  if (holder_ > 0) kill(holder_, SIGKILL);
  holder_ = -1;
  if (parent_ > 0) {
    int status = 0;
    // The parent ends once its holder has; a holder that never came up
    // leaves the parent to be ended here.
    if (waitpid(parent_, &status, 0) != parent_) kill(parent_, SIGKILL);
    parent_ = -1;
  }
}

}  // namespace tev::testing
