// Network printers over TCP.
#include "platform/linux/ports/socket_port.h"

#include <errno.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/network_printer.h"
#include "platform/linux/ports/wait_notice.h"
#include "platform/ports/port_location.h"

namespace tev {
namespace {

class SocketDevice : public FdPortDevice {
 public:
  SocketDevice(PortId port, std::string where, NetworkConnection connection)
      : FdPortDevice(std::move(connection.fd), port, std::move(where)),
        connection_(std::move(connection)) {}

  // Shuts our side down and waits for the printer to close its own, and
  // for every byte sent to be acknowledged: a printer's close alone says
  // nothing of bytes still in flight (one that closes at once, or half
  // closes and never reads), so only a close with nothing left unsent and
  // unacknowledged ends the run well. A listener that takes the connection
  // but never reads or closes (a silent printer) ends in a time-out.
  void Close() override {
    if (failed()) {
      descriptor().Reset();
      return;
    }
    if (shutdown(fd(), SHUT_WR) != 0) {
      int err = errno;
      descriptor().Reset();
      // The printer reset the connection before our side was shut.
      FailWrite(err == ENOTCONN ? ECONNRESET : err);
    }
    const int wait_ms = PortTimeouts().close_wait_ms;
    const long long deadline = MonotonicMs() + wait_ms;
    if (!AwaitPrinterClose(deadline, wait_ms)) {
      descriptor().Reset();
      FailTimeout("the printer did not close the connection within " +
                  DurationText(wait_ms));
    }
    AwaitAcknowledged(deadline, wait_ms);
    descriptor().Reset();
    // A run that sent nothing gave the printer no job to follow: what it
    // does now is someone else's.
    if (sent_bytes_ > 0) FollowPrinter(connection_, where());
  }

 protected:
  ssize_t Put(const char* data, std::size_t size) override {
    ssize_t taken = send(fd(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (taken > 0) sent_bytes_ += static_cast<std::size_t>(taken);
    return taken;
  }

 private:
  // Reads what the printer says until it closes its side (true) or the
  // deadline passes (false); a failed read raises.
  bool AwaitPrinterClose(long long deadline, int wait_ms) {
    WaitNotice notice(wait_ms);
    notice.Start();
    for (;;) {
      long long left = deadline - MonotonicMs();
      if (left <= 0) return false;
      notice.Waited(MonotonicMs() - notice.started_ms(),
                    [&] { return where() + " has not closed the connection"; });
      pollfd wait = {fd(), POLLIN, 0};
      // In slices, so that the wait is said once it lasts.
      int ready = poll(&wait, 1, static_cast<int>(std::min(left, 250LL)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready == 0) continue;
      char answer[512];
      ssize_t got = recv(fd(), answer, sizeof answer, MSG_DONTWAIT);
      if (got == 0) return true;
      if (got < 0 && errno != EINTR && errno != EAGAIN) {
        int err = errno;
        descriptor().Reset();
        FailWrite(err == ENOTCONN ? ECONNRESET : err);
      }
    }
  }

  // Once the printer has closed, waits for its acknowledgement of every
  // byte sent; a reset in that time raises the refused write, and bytes
  // still unacknowledged at the deadline the time-out.
  void AwaitAcknowledged(long long deadline, int wait_ms) {
    for (;;) {
      if (int err = SocketError()) {
        descriptor().Reset();
        FailWrite(err);
      }
      const int unacknowledged = Unacknowledged();
      if (unacknowledged <= 0) return;
      const long long left = deadline - MonotonicMs();
      if (left <= 0) {
        descriptor().Reset();
        FailTimeout(
            "the printer closed the connection but did not "
            "acknowledge " +
            std::to_string(unacknowledged) + " of the " +
            std::to_string(sent_bytes_) + " bytes sent within " +
            DurationText(wait_ms));
      }
      // The queue is looked at again every few milliseconds; a reset
      // shows at the next look. (poll would not wait: with both sides
      // shut, it reports a hang-up at once.)
      SleepMs(static_cast<int>(std::min(left, 5LL)));
    }
  }

  // The bytes sent that the printer has not acknowledged yet, once our
  // side is shut (SIOCOUTQ counts the unsent ones and those in flight);
  // -1 when the system does not say.
  int Unacknowledged() const {
    int queued = 0;
    if (ioctl(fd(), SIOCOUTQ, &queued) != 0) return -1;
    // Our side is shut: the FIN counts as one in the queue, and an
    // acknowledgement of it is not needed to know the bytes were taken.
    return std::max(0, queued - 1);
  }

  int SocketError() const {
    int err = 0;
    socklen_t size = sizeof err;
    if (getsockopt(fd(), SOL_SOCKET, SO_ERROR, &err, &size) != 0) return 0;
    return err;
  }

  NetworkConnection connection_;
  std::size_t sent_bytes_ = 0;
};

// An IPv6 address in fe80::/10 without "%IFACE": every interface of the
// machine has such a network, so the system cannot tell which one.
bool IsLinkLocalWithoutZone(std::string_view host) {
  if (host.find(':') == std::string_view::npos ||
      host.find('%') != std::string_view::npos || host.size() < 4) {
    return false;
  }
  auto lower = [&](std::size_t i) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(host[i])));
  };
  return lower(0) == 'f' && lower(1) == 'e' &&
         std::string_view("89ab").find(lower(2)) != std::string_view::npos;
}

}  // namespace

std::unique_ptr<PortDevice> OpenSocketPort(PortId port,
                                           const PortTarget& target) {
  const std::string& location = target.location;
  std::optional<SocketLocation> socket =
      target.parsed.uri ? ParseSocketLocation(*target.parsed.uri)
                        : std::nullopt;
  if (!socket) {
    const std::optional<PortUri>& uri = target.parsed.uri;
    if (std::optional<std::string> bad =
            uri && uri->query && ParseHostAndPort(uri->authority, "9100")
                ? BadSocketOption(*uri->query)
                : std::nullopt) {
      RaiseHostFailure(
          kErrorDeviceUnavailable,
          HostFailureNote(location,
                          bad->empty() ? std::string("an empty option")
                                       : "an unknown option, " + *bad,
                          "socket:// takes " + std::string(kSocketOptions) +
                              ", joined by &"));
    }
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not a network printer address",
                        "write it as socket://HOST or socket://HOST:PORT"));
  }
  if (IsLinkLocalWithoutZone(socket->host)) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location,
                        "a link-local address means nothing without its "
                        "interface",
                        "write it with the interface, as in "
                        "socket://[" +
                            socket->host + "%IFACE]"));
  }
  NetworkConnection connection = ConnectNetworkPrinter(
      location, {socket->host, socket->port, socket->community, socket->snmp,
                 socket->confirm, false});
  return std::make_unique<SocketDevice>(port, location, std::move(connection));
}

}  // namespace tev
