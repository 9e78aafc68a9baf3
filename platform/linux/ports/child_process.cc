// A child process: posix_spawn with pipes, a poll loop, and its reaping.
#include "platform/linux/ports/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "platform/clock.h"

namespace tev {
namespace {

// Runs a child program with its standard files on pipes or /dev/null, feeding it input and
// gathering what it prints. Spawn starts it, Pump moves the bytes until both output pipes close,
// the deadline passes or the stop flag is set, and Reap collects the status, since closed pipes do
// not prove that the process has ended. The object owns its pipe ends and the process id, and -1
// marks each as gone, so the destructor neither closes nor kills it again.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Both ends close with exec; the child's ends are copied onto 0, 1 and 2.
bool MakePipe(std::array<int, 2>& ends) {
  return pipe2(ends.data(), O_CLOEXEC) == 0;
}

// The child's standard files (the pipes' ends, or /dev/null), the
// descriptors handed to it, the ones it must not have, and its directory.
void AddFileActions(posix_spawn_file_actions_t& actions, const ChildSpec& child,
                    const std::array<int, 2>& in, const std::array<int, 2>& out,
                    const std::array<int, 2>& err) {
  if (child.null_input) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  if (child.null_output) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // Actions run in the order added, so a handed descriptor numbered 0 to 2 replaces the standard
  // one set above.
  for (const ChildSpec::Handed& fd : child.handed) {
    posix_spawn_file_actions_adddup2(&actions, fd.ours, fd.theirs);
  }
  for (int fd : child.closed) posix_spawn_file_actions_addclose(&actions, fd);
  if (!child.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, child.directory.c_str());
  }
}

}  // namespace

// Kills a child not yet reaped and waits for it, so no zombie stays behind.
ChildProcess::~ChildProcess() {
  CloseFd(in_);
  CloseFd(out_fd_);
  CloseFd(err_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

int ChildProcess::Spawn(ChildSpec setup) {
  spec_ = std::move(setup);
  // A child that goes away shows as EPIPE on the write, not as our end.
  signal(SIGPIPE, SIG_IGN);
  std::array<int, 2> in{-1, -1}, out{-1, -1}, err{-1, -1};
  if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err)) {
    // Saved before the closes below, which may change errno; ends still at -1 were never opened.
    const int failed = errno;
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) close(fd);
    }
    return failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  AddFileActions(actions, spec_, in, out, err);
  std::vector<char*> argv, envp;
  for (std::string& arg : spec_.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& variable : spec_.env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int spawned =
      posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies. Were the parent to keep the output write ends open, its reads
  // would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
  if (spawned != 0) {
    // After a failed spawn the id is unspecified, and the destructor must not kill by it.
    pid_ = -1;
    CloseFd(in_);
    CloseFd(out_fd_);
    CloseFd(err_fd_);
    return spawned;
  }
  if (spec_.null_output) CloseFd(out_fd_);
  if (spec_.null_input || spec_.input.empty()) {
    // With nothing to send, closing now gives a child reading the pipe end of file at once.
    CloseFd(in_);
  } else {
    // A blocking write of a large input could stall while the child itself waits for its full
    // output pipe to be drained.
    fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
  }
  return 0;
}

void ChildProcess::HandOver() {
  const std::string_view pending =
      std::string_view(spec_.input).substr(handed_);
  const ssize_t put = write(in_, pending.data(), pending.size());
  if (put > 0) handed_ += static_cast<std::size_t>(put);
  // All handed over, or a child that stopped reading: either way it has
  // what it will get.
  if (handed_ == spec_.input.size() ||
      (put < 0 && errno != EAGAIN && errno != EINTR)) {
    CloseFd(in_);
  }
}

// Reads what is there; false once the pipe is closed.
bool ChildProcess::Collect(int& fd, std::string& sink, std::size_t limit) {
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    // Bytes past the limit are read but dropped, so the child does not block on a full pipe: with
    // limit 100 and 90 held, a read of 50 adds 10.
    const std::size_t room = limit - std::min(limit, sink.size());
    sink.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    return true;
  }
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  CloseFd(fd);
  return false;
}

ChildProcess::Pumped ChildProcess::Pump(long long deadline_ms,
                                        const volatile sig_atomic_t* stop,
                                        const sigset_t* wait_mask) {
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    if (stop != nullptr && *stop != 0) return Pumped::kInterrupted;
    const long long left = deadline_ms - MonotonicMs();
    if (left <= 0) return Pumped::kLate;
    // A closed descriptor is -1, which poll skips with revents 0, so its handler below is not
    // called.
    std::array<pollfd, 3> waits = {
        {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {in_, POLLOUT, 0}}};
    const timespec limit = {static_cast<time_t>(left / 1000),
                            static_cast<long>(left % 1000) * 1000000L};
    // The mask applies just for the wait: a signal the caller keeps blocked cannot slip in between
    // the stop check and the sleep. It ends the wait with EINTR, and the loop checks again.
    const int ready = ppoll(waits.data(), waits.size(), &limit, wait_mask);
    if (ready < 0 && errno != EINTR) return Pumped::kEnded;
    if (ready <= 0) continue;
    if (waits[2].revents != 0) HandOver();
    if (waits[0].revents != 0)
      Collect(out_fd_, out_, static_cast<std::size_t>(-1));
    if (waits[1].revents != 0) Collect(err_fd_, err_, spec_.err_limit);
  }
  CloseFd(in_);
  return Pumped::kEnded;
}

// Polls every 5 ms, at least once even past the deadline. Returns the raw wait status (exit code 3
// gives 768); on nullopt for lateness the id stays, so Signal and another Reap still work.
std::optional<int> ChildProcess::Reap(long long deadline_ms) {
  if (pid_ <= 0) return std::nullopt;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t ended = wait4(pid_, &status, WNOHANG, &usage);
    if (ended == pid_ || (ended < 0 && errno == ECHILD)) {
      pid_ = -1;
      peak_kib_ = usage.ru_maxrss;
      return status;
    }
    if (MonotonicMs() >= deadline_ms) return std::nullopt;
    SleepMs(5);
  }
}

void ChildProcess::Signal(int signal) {
  // The guard matters: kill with -1 would signal every process the caller may reach.
  if (pid_ > 0) kill(pid_, signal);
}

}  // namespace tev
