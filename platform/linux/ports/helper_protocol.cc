// Messages over a SOCK_SEQPACKET pair, descriptors as SCM_RIGHTS.
#include "platform/linux/ports/helper_protocol.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/clock.h"

namespace tev {
namespace {

// Carries short texts, each with at most one descriptor, between two processes over a connected
// socket pair. The socket type keeps message boundaries, so one send matches one receive and no
// length is sent along. A receive waits until its deadline, reads one message and takes ownership
// of the descriptor; a text longer than this limit arrives cut and marked as truncated.
constexpr std::size_t kMessageBytes = 4096;

}  // namespace

// Both ends close on exec, so a child program gets its end only when it is handed over on purpose.
// On failure neither argument is changed.
bool MakeHelperChannel(UniqueFd& ours, UniqueFd& theirs) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    return false;
  }
  ours = UniqueFd(pair[0]);
  theirs = UniqueFd(pair[1]);
  return true;
}

bool SendHelperMessage(int channel, std::string_view text, int pass_fd) {
  iovec data = {const_cast<char*>(text.data()), text.size()};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  // A negative pass_fd sends the text alone. The receiver gets a duplicate, so the caller still
  // owns and closes its own descriptor.
  if (pass_fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &pass_fd, sizeof(int));
  }
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer an EPIPE error here instead of a SIGPIPE, which would end
    // the process by default.
    if (sendmsg(channel, &message, MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

std::optional<HelperMessage> ReceiveHelperMessage(int channel, int timeout_ms,
                                                  bool* timed_out) {
  if (timed_out != nullptr) *timed_out = false;
  // Fixed once, so signals do not stretch the wait: with 500 ms and a signal after 200, the next
  // poll gets 300.
  const long long deadline = MonotonicMs() + timeout_ms;
  for (;;) {
    long long left = deadline - MonotonicMs();
    // A negative timeout would make poll wait without end.
    if (left < 0) left = 0;
    pollfd wait = {channel, POLLIN, 0};
    int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::nullopt;
    if (ready == 0) {
      if (timed_out != nullptr) *timed_out = true;
      return std::nullopt;
    }
    break;
  }
  char buffer[kMessageBytes];
  iovec data = {buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  // Zero means that the peer has closed; an empty message looks the same, so a text must hold at
  // least one byte.
  if (got <= 0) return std::nullopt;
  HelperMessage result;
  result.text.assign(buffer, static_cast<std::size_t>(got));
  result.truncated = (message.msg_flags & MSG_TRUNC) != 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
      continue;
    }
    // cmsg_len counts the header too. Where CMSG_LEN(0) is 16 and an int takes 4 bytes, a length
    // of 20 gives one descriptor.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      // The first one is kept; any other would be a helper's mistake.
      if (!result.fd) {
        result.fd = UniqueFd(fd);
      } else {
        // Owned for this block only, so it is closed at once rather than left open.
        UniqueFd extra(fd);
      }
    }
  }
  return result;
}

}  // namespace tev
