// Starting, reading and ending tev-net.
#include "platform/linux/ports/net_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/ports/helper_channel.h"

#ifndef TEV_NET_HELPER
#define TEV_NET_HELPER "../libexec/tev/tev-net"
#endif

namespace tev {

std::string NetHelperPath() {
  std::array<char, 4096> self{};
  ssize_t size = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (size <= 0 || self[0] != '/') return {};
  std::string path(self.data(), static_cast<std::size_t>(size));
  path.erase(path.rfind('/') + 1);
  return path + TEV_NET_HELPER;
}

std::optional<NetHelper> NetHelper::Start(const std::string& helper,
                                          int connect_ms, int snmp_ms,
                                          const std::string& community,
                                          const std::string& host,
                                          const std::string& port, int& err) {
  UniqueFd ours, theirs;
  if (!MakeHelperChannel(ours, theirs)) {
    err = errno;
    return std::nullopt;
  }
  std::array<int, 2> pipe_fds{};
  if (pipe2(pipe_fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    err = errno;
    return std::nullopt;
  }
  UniqueFd err_read(pipe_fds[0]), err_write(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), 3);
  // The community goes over the channel, not on the command line, where
  // every user of the machine could read it.
  std::vector<std::string> args = {helper, std::to_string(connect_ms),
                                   std::to_string(snmp_ms), host, port};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The helper takes nothing from the environment: no variable changes
  // how it reaches the printer.
  char* envp[] = {nullptr};
  pid_t pid = -1;
  int spawned =
      posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    err = spawned;
    return std::nullopt;
  }
  NetHelper started(pid, std::move(ours), std::move(err_read));
  // A helper that has gone already shows when its answers are awaited.
  SendHelperMessage(started.channel(),
                    std::string(kNetCommunity) + '\t' + community);
  return started;
}

NetHelper::NetHelper(pid_t pid, UniqueFd channel, UniqueFd err)
    : pid_(pid), channel_(std::move(channel)), err_(std::move(err)) {}

NetHelper::NetHelper(NetHelper&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      channel_(std::move(other.channel_)),
      err_(std::move(other.err_)) {}

NetHelper::~NetHelper() { Stop(); }

void NetHelper::Stop() {
  if (pid_ <= 0) return;
  channel_.Reset();
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::string NetHelper::EndText() {
  std::string said;
  if (err_) {
    char buffer[512];
    ssize_t got = read(err_.get(), buffer, sizeof buffer);
    if (got > 0) said.assign(buffer, static_cast<std::size_t>(got));
    said = said.substr(0, said.find('\n'));
  }
  std::string how;
  if (pid_ > 0) {
    int status = 0;
    // It has closed the channel; give it a moment to end.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        how = WIFSIGNALED(status)
                  ? "signal " + std::to_string(WTERMSIG(status))
                  : "status " + std::to_string(WEXITSTATUS(status));
        break;
      }
      SleepMs(10);
    }
  }
  std::string text = "the network helper ended without an answer";
  if (!how.empty()) text += " (" + how + ")";
  if (!said.empty()) text += ": " + said;
  return text;
}

}  // namespace tev
