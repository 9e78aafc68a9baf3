// Starting, reading and ending tev-net.
#include "platform/linux/ports/net_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "platform/clock.h"
#include "platform/linux/ports/helper_protocol.h"

namespace tev {

std::optional<NetHelper> NetHelper::Start(const std::string& helper,
                                          int connect_ms, int snmp_ms,
                                          const std::string& community,
                                          const std::string& host,
                                          const std::string& port, bool reserve,
                                          int& err) {
  UniqueFd ours, theirs;
  if (!MakeHelperChannel(ours, theirs)) {
    err = errno;
    return std::nullopt;
  }
  ChildSpec setup;
  // The community goes over the channel, not on the command line, where
  // every user of the machine could read it.
  setup.argv = {helper, std::to_string(connect_ms), std::to_string(snmp_ms),
                host, port};
  if (reserve) setup.argv.emplace_back(kNetReserveArgument);
  // The helper takes nothing from the environment (`env` stays empty): no
  // variable changes how it reaches the printer.
  setup.null_input = true;
  setup.null_output = true;
  setup.handed = {{theirs.get(), 3}};
  auto child = std::make_unique<ChildProcess>();
  if (int failed = child->Spawn(std::move(setup))) {
    err = failed;
    return std::nullopt;
  }
  // What it says on standard error is read only at its end, as far as it
  // has come.
  fcntl(child->err_fd(), F_SETFL, fcntl(child->err_fd(), F_GETFL) | O_NONBLOCK);
  NetHelper started(std::move(child), std::move(ours));
  // A helper that has gone already shows when its answers are awaited.
  SendHelperMessage(started.channel(),
                    std::string(kNetCommunity) + '\t' + community);
  return started;
}

NetHelper::NetHelper(std::unique_ptr<ChildProcess> child, UniqueFd channel)
    : child_(std::move(child)), channel_(std::move(channel)) {}

// The channel closes before the helper is killed and reaped.
NetHelper::~NetHelper() {
  channel_.Reset();
  child_.reset();
}

std::string NetHelper::EndText() {
  std::string said;
  if (child_ && child_->err_fd() >= 0) {
    char buffer[512];
    ssize_t got = read(child_->err_fd(), buffer, sizeof buffer);
    if (got > 0) said.assign(buffer, static_cast<std::size_t>(got));
    said = said.substr(0, said.find('\n'));
  }
  std::string how;
  // It has closed the channel; give it a moment to end.
  if (std::optional<int> status =
          child_ ? child_->Reap(MonotonicMs() + 1000) : std::nullopt) {
    how = WIFSIGNALED(*status)
              ? "signal " + std::to_string(WTERMSIG(*status))
              : "status " + std::to_string(WEXITSTATUS(*status));
  }
  std::string text = "the network helper ended without an answer";
  if (!how.empty()) text += " (" + how + ")";
  if (!said.empty()) text += ": " + said;
  return text;
}

}  // namespace tev
