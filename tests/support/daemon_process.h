// A server program that a test starts beside it: its output goes to a log
// file, and it is stopped by its id (SIGTERM, then SIGKILL) when the object
// goes, also when the test fails.
#ifndef TEV_TESTS_SUPPORT_DAEMON_PROCESS_H_
#define TEV_TESTS_SUPPORT_DAEMON_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tev::testing {

class DaemonProcess {
 public:
  DaemonProcess() = default;
  // Runs `args` (argv[0] found through PATH) with standard input from
  // /dev/null and its output appended to `log`, and `env` set on top of
  // the test's own environment.
  DaemonProcess(
      const std::vector<std::string>& args, const std::string& log,
      const std::vector<std::pair<std::string, std::string>>& env = {});
  ~DaemonProcess() { Stop(); }
  DaemonProcess(DaemonProcess&& other) noexcept;
  DaemonProcess& operator=(DaemonProcess&& other) noexcept;
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;

  pid_t pid() const { return pid_; }
  // False once it has ended (it is reaped then); `status` gets its wait
  // status.
  bool Running(int* status = nullptr);
  void Stop();

 private:
  pid_t pid_ = -1;
};

// Stops the child `pid` by its id: SIGTERM, then SIGKILL once `grace_ms`
// have passed; it is reaped and `pid` set to -1. Nothing when `pid` is not
// above 0.
void StopChild(pid_t& pid, int grace_ms);

// Stops the process `pid`, which is not a child of the test (a server that
// made itself a daemon): SIGTERM, then SIGKILL after two seconds.
void StopProcess(pid_t pid);

// Waits up to `limit_ms` for `ready`; false when it never held.
bool WaitFor(const std::function<bool()>& ready, int limit_ms);

// Whether something takes TCP connections at 127.0.0.1:`port`.
bool AcceptsTcp(int port);

// A TCP port of 127.0.0.1 that nothing listens on at the moment.
int FreeTcpPort();

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_DAEMON_PROCESS_H_
