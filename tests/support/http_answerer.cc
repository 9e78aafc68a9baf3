// A loopback peer with one answer for every HTTP request.
#include "tests/support/http_answerer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/clock.h"

namespace tev::testing {
namespace {

// No connection is served longer than this.
constexpr long long kServeLimitMs = 20000;

}  // namespace

HttpAnswerer::HttpAnswerer(std::string answer, std::string repeat)
    : listener_(16), answer_(std::move(answer)), repeat_(std::move(repeat)) {
  thread_ = std::thread([this] { Serve(); });
}

HttpAnswerer::~HttpAnswerer() {
  stop_ = true;
  listener_.Shutdown();
  thread_.join();
}

std::string HttpAnswerer::Uri() const {
  return "ipp://127.0.0.1:" + std::to_string(listener_.port()) + "/ipp/print";
}

void HttpAnswerer::Serve() {
  while (!stop_) {
    pollfd wait = {listener_.fd(), POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) continue;
    const int connection =
        accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ++connections_;
    Answer(connection);
    close(connection);
  }
}

void HttpAnswerer::Answer(int connection) {
  const long long deadline = MonotonicMs() + kServeLimitMs;
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd wait = {connection, POLLIN, 0};
    if (stop_ || MonotonicMs() > deadline) return;
    if (poll(&wait, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(connection, buffer, sizeof buffer);
    if (got <= 0) return;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  auto send_all = [&](const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      if (stop_ || MonotonicMs() > deadline) return false;
      pollfd room = {connection, POLLOUT, 0};
      if (poll(&room, 1, 50) <= 0) continue;
      const ssize_t put = send(connection, bytes.data() + sent,
                               bytes.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return false;
      sent += static_cast<std::size_t>(put);
      bytes_sent_ += put;
    }
    return true;
  };
  if (!send_all(answer_)) return;
  while (!repeat_.empty() && send_all(repeat_)) {
  }
  // Gives the other side its time to read the answer before the close,
  // taking what it still sends (the rest of its request): a close with
  // unread bytes would reset the connection and drop the answer's end.
  shutdown(connection, SHUT_WR);
  const long long drained = MonotonicMs() + 2000;
  while (!stop_ && MonotonicMs() < drained) {
    pollfd wait = {connection, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) continue;
    char buffer[4096];
    if (read(connection, buffer, sizeof buffer) <= 0) break;
  }
}

}  // namespace tev::testing
