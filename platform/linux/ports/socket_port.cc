// Network printers over TCP.
#include "platform/linux/ports/socket_port.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/linux/ports/network_printer.h"
#include "platform/ports/port_location.h"

namespace tev {
namespace {

class SocketDevice : public FdPortDevice {
 public:
  SocketDevice(PortId port, std::string where, NetworkConnection connection)
      : FdPortDevice(std::move(connection.fd), port, std::move(where)),
        connection_(std::move(connection)) {}

  // Shuts our side down and waits for the printer to close its own: only
  // then has it taken the whole job, so a run that ends well has delivered
  // every byte. A listener that takes the connection but never reads or
  // closes (a silent printer) ends in a time-out instead of success.
  void Close() override {
    if (failed()) {
      descriptor().Reset();
      return;
    }
    if (shutdown(fd(), SHUT_WR) != 0) {
      int err = errno;
      descriptor().Reset();
      FailWrite(err);
    }
    const int wait_ms = PortTimeouts().close_wait_ms;
    if (AwaitPrinterClose(MonotonicMs() + wait_ms)) {
      descriptor().Reset();
      FollowPrinter(connection_, where());
      return;
    }
    descriptor().Reset();
    FailTimeout("the printer did not close the connection within " +
                DurationText(wait_ms));
  }

 protected:
  ssize_t Put(const char* data, std::size_t size) override {
    return send(fd(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  // Reads what the printer says until it closes its side (true) or the
  // deadline passes (false); a failed read raises.
  bool AwaitPrinterClose(long long deadline) {
    for (;;) {
      long long left = deadline - MonotonicMs();
      if (left <= 0) return false;
      pollfd wait = {fd(), POLLIN, 0};
      int ready = poll(&wait, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char answer[512];
      ssize_t got = recv(fd(), answer, sizeof answer, MSG_DONTWAIT);
      if (got == 0) return true;
      if (got < 0 && errno != EINTR && errno != EAGAIN) {
        int err = errno;
        descriptor().Reset();
        FailWrite(err);
      }
    }
  }

  NetworkConnection connection_;
};

}  // namespace

std::unique_ptr<PortDevice> OpenSocketPort(PortId port,
                                           const PortTarget& target) {
  const std::string& location = target.location;
  std::optional<SocketLocation> socket =
      target.parsed.uri ? ParseSocketLocation(*target.parsed.uri)
                        : std::nullopt;
  if (!socket) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(location, "not a network printer address",
                        "write it as socket://HOST or socket://HOST:PORT"));
  }
  NetworkConnection connection = ConnectNetworkPrinter(
      location, {socket->host, socket->port, socket->community, socket->snmp});
  return std::make_unique<SocketDevice>(port, location, std::move(connection));
}

}  // namespace tev
