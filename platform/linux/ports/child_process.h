// A program run as a child with pipes on its standard input, output and
// error: started, pumped until a deadline, reaped. Left running, it is
// killed and reaped, so no error leaves it behind.
#ifndef TEV_PLATFORM_LINUX_PORTS_CHILD_PROCESS_H_
#define TEV_PLATFORM_LINUX_PORTS_CHILD_PROCESS_H_

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/host_layer.h"

namespace tev {

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // NAME=value, all the child gets
  std::string input;              // its standard input, through a pipe
  bool null_input = false;        // standard input from /dev/null instead
  bool null_output = false;       // standard output to /dev/null instead
  std::string directory;          // where it starts; empty for ours
  std::vector<int> closed;        // of descriptors 0, 1, 2: closed in it
  // Descriptors of ours it gets as well, each at the number given, after
  // 0, 1 and 2 are set.
  struct Handed {
    int ours;
    int theirs;
  };
  std::vector<Handed> handed;
  // What is kept of its standard error; the rest is read and dropped.
  std::size_t err_limit = static_cast<std::size_t>(-1);
};

class ChildProcess {
 public:
  enum class Pumped {
    kEnded,        // both outputs closed
    kLate,         // the deadline passed first
    kInterrupted,  // a signal set the stop flag
  };

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child; gives 0, or the errno of what failed.
  int Spawn(ChildSpec setup);

  // Hands over the input and collects the outputs until both are closed,
  // `deadline_ms` (of MonotonicMs) passes, or `*stop` is set by a signal.
  // The waits run with `wait_mask` as the signal mask when one is given,
  // so that a signal blocked outside them is taken only there.
  Pumped Pump(long long deadline_ms,
              const volatile sig_atomic_t* stop = nullptr,
              const sigset_t* wait_mask = nullptr);

  // The wait status once the child has ended, waiting for it until
  // `deadline_ms`; nothing when it is still running then.
  std::optional<int> Reap(long long deadline_ms);

  // Sends `signal` to a child still running.
  void Signal(int signal);

  pid_t pid() const { return pid_; }
  // Our end of its standard error, for a caller that reads it itself
  // instead of pumping; -1 once closed.
  int err_fd() const { return err_fd_; }
  // The peak resident memory of the ended child and of the children it
  // waited for, in KiB.
  long peak_kib() const { return peak_kib_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  void HandOver();
  bool Collect(int& fd, std::string& sink, std::size_t limit);

  ChildSpec spec_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::size_t handed_ = 0;
  long peak_kib_ = 0;
  std::string out_;
  std::string err_;
};

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_CHILD_PROCESS_H_
