// Starting and stopping the servers of a test.
#include "tests/support/daemon_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "platform/clock.h"

namespace tev::testing {

// Forks and execs the server programs of a test, watches them and stops them by id. A pid_ above 0
// stands for a child not yet reaped: Running() and StopChild() reap it with waitpid and set the id
// to -1, so a reused id is not signalled later. A failed exec does not throw here; it shows as
// exit status 127, or 126 when /dev/null or the log cannot be opened. A start is therefore
// followed by WaitFor() on some sign of readiness.
DaemonProcess::DaemonProcess(
    const std::vector<std::string>& args, const std::string& log,
    const std::vector<std::pair<std::string, std::string>>& env) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null_fd < 0 || log_fd < 0) _exit(126);
    dup2(null_fd, 0);
    dup2(log_fd, 1);
    dup2(log_fd, 2);
    for (const auto& [name, value] : env) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

DaemonProcess::DaemonProcess(DaemonProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)) {}

DaemonProcess& DaemonProcess::operator=(DaemonProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is stopped first, since overwriting its id would leave it running with
    // no owner.
    Stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

bool DaemonProcess::Running(int* status) {
  if (pid_ <= 0) return false;
  int ended = 0;
  // WNOHANG gives 0 while the child still runs, so the test never blocks here.
  if (waitpid(pid_, &ended, WNOHANG) != pid_) return true;
  if (status != nullptr) *status = ended;
  pid_ = -1;
  return false;
}

void StopChild(pid_t& pid, int grace_ms) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // A grace of 3000 ms makes 300 polls of 10 ms; below 10 ms there is no poll and SIGKILL follows
  // at once.
  for (int i = 0; i < grace_ms / 10; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    SleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  pid = -1;
}

void DaemonProcess::Stop() { StopChild(pid_, 3000); }

void StopProcess(pid_t pid) {
  if (pid <= 0 || kill(pid, SIGTERM) != 0) return;
  for (int i = 0; i < 200; ++i) {
    // Signal 0 only asks whether the process exists; waitpid cannot be used on a process that is
    // not a child.
    if (kill(pid, 0) != 0) return;
    SleepMs(10);
  }
  kill(pid, SIGKILL);
}

bool WaitFor(const std::function<bool()>& ready, int limit_ms) {
  const long long deadline = MonotonicMs() + limit_ms;
  while (!ready()) {
    if (MonotonicMs() > deadline) return false;
    SleepMs(20);
  }
  return true;
}

bool AcceptsTcp(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

int FreeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace tev::testing
