// The scripted IPP printer: HTTP/1.1 with Content-Length bodies, as
// libcups sends its requests, and IPP 2.0 answers.
#include "tests/support/scripted_ipp_printer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"

namespace tev::testing {
namespace {

// No connection is served longer than this.
constexpr long long kServeLimitMs = 30000;

// Big-endian, as IPP writes its lengths, operation ids and status codes. Bits above the low 16 are
// dropped: 0x0501 becomes the bytes 05 01.
std::string Short(int value) {
  return {static_cast<char>((value >> 8) & 0xff),
          static_cast<char>(value & 0xff)};
}

// The high half goes first, so 7 becomes 00 00 00 07. The parameter is unsigned so that the shift
// brings in zeros even for a negative attribute value.
std::string Long(std::uint32_t value) {
  return Short(static_cast<int>(value >> 16)) +
         Short(static_cast<int>(value & 0xffff));
}

std::string Lower(std::string text) {
  // std::tolower takes a value in the range of unsigned char; a plain char above 0x7f could reach
  // it as a negative number.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The wire order is tag, name length, name, value length, value. An integer or enum always has
// four value bytes, hence the fixed Short(4).
std::string IppAttribute(char tag, const std::string& name, int value) {
  return std::string(1, tag) + Short(static_cast<int>(name.size())) + name +
         Short(4) + Long(static_cast<std::uint32_t>(value));
}

std::string IppAttribute(char tag, const std::string& name,
                         const std::string& value) {
  return std::string(1, tag) + Short(static_cast<int>(name.size())) + name +
         Short(static_cast<int>(value.size())) + value;
}

ScriptedAnswer StatusAnswer(int status) {
  ScriptedAnswer answer;
  answer.status = status;
  return answer;
}

ScriptedAnswer GroupAnswer(char group, const std::string& attributes,
                           int trickle_ms) {
  ScriptedAnswer answer;
  // The delimiter byte of the group stands before its attributes. Answer puts this text right
  // after the operation attributes and adds the end tag itself, so a script gives neither.
  answer.attributes = std::string(1, group) + attributes;
  answer.trickle_ms = trickle_ms;
  return answer;
}

ScriptedAnswer IdlePrinterAnswer() {
  return {0,
          std::string(1, kPrinterGroup) +
              IppAttribute(kEnumTag, "printer-state", 3) +
              IppAttribute(kMimeTypeTag, "document-format-supported",
                           "application/vnd.hp-PCL"),
          0};
}

ScriptedAnswer TakenJobAnswer() {
  return {0,
          std::string(1, kJobGroup) + IppAttribute(kIntegerTag, "job-id", 7) +
              IppAttribute(kEnumTag, "job-state", 3),
          0};
}

ScriptedIppPrinter::ScriptedIppPrinter(std::map<int, ScriptedAnswer> script)
    : listener_(16), script_(std::move(script)) {
  // Started in the body, not in the initializer list: Serve appends to connections_, which is
  // declared after thread_ and would not be constructed yet.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedIppPrinter::~ScriptedIppPrinter() {
  // The flag goes up first so that the loops of all threads see it. The accepting thread is joined
  // before the walk over connections_, because until then it may still append to that vector.
  stop_ = true;
  listener_.Shutdown();
  thread_.join();
  for (std::thread& connection : connections_) connection.join();
}

std::string ScriptedIppPrinter::Uri() const {
  return "ipp://127.0.0.1:" + std::to_string(listener_.port()) + "/ipp/print";
}

std::vector<int> ScriptedIppPrinter::Operations() {
  // Connection threads append while the test reads, so the caller gets a copy made under the lock.
  std::lock_guard<std::mutex> hold(lock_);
  return operations_;
}

void ScriptedIppPrinter::Serve() {
  while (!stop_) {
    pollfd wait = {listener_.fd(), POLLIN, 0};
    // The 50 ms limit bounds how long a raised stop_ can go unnoticed.
    if (poll(&wait, 1, 50) <= 0) continue;
    // Close-on-exec keeps the connection out of programs the test starts meanwhile; an inherited
    // copy would hold it open after the close below.
    const int connection =
        accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // The descriptor is captured by value and belongs to this thread, which closes it however
    // Answer returns. A finished thread stays in the vector until the destructor joins it.
    connections_.emplace_back([this, connection] {
      Answer(connection);
      close(connection);
    });
  }
}

void ScriptedIppPrinter::Answer(int connection) {
  const long long deadline = MonotonicMs() + kServeLimitMs;
  std::string in;
  // Returns once `in` holds at least `wanted` bytes. It may hold more: the surplus is the start of
  // what follows and stays there for the next step.
  auto fill = [&](std::size_t wanted) {
    while (in.size() < wanted) {
      if (stop_ || MonotonicMs() > deadline) return false;
      pollfd wait = {connection, POLLIN, 0};
      if (poll(&wait, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(connection, buffer, sizeof buffer);
      if (got <= 0) return false;
      in.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  };
  auto send_all = [&](const std::string& bytes, int trickle_ms) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      if (stop_ || MonotonicMs() > deadline) return false;
      pollfd room = {connection, POLLOUT, 0};
      if (poll(&room, 1, 50) <= 0) continue;
      // A trickled answer goes out one byte per send. Otherwise all the rest is offered, and the
      // loop continues from what the socket took.
      const std::size_t piece = trickle_ms > 0 ? 1 : bytes.size() - sent;
      const ssize_t put =
          send(connection, bytes.data() + sent, piece, MSG_NOSIGNAL);
      if (put <= 0) return false;
      sent += static_cast<std::size_t>(put);
      if (trickle_ms > 0) SleepMs(trickle_ms);
    }
    return true;
  };
  // Requests, one after another on the connection, until it ends.
  for (;;) {
    std::size_t end;
    for (;;) {
      end = in.find("\r\n\r\n");
      if (end != std::string::npos) break;
      // Asks for at least one more byte, whatever its number turns out to be, and then searches
      // again.
      if (!fill(in.size() + 1)) return;
    }
    const std::string head = Lower(in.substr(0, end));
    in.erase(0, end + 4);
    std::size_t length = 0;
    if (std::size_t at = head.find("content-length:");
        at != std::string::npos) {
      // 15 is the length of "content-length:", and strtoul skips the blank after it. Without the
      // header the length stays 0 and the connection ends at the check below.
      length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
    }
    // A client that sent this header may hold its body back until it hears the interim answer, so
    // this has to precede the read of the body.
    if (head.find("expect: 100-continue") != std::string::npos &&
        !send_all("HTTP/1.1 100 Continue\r\n\r\n", 0)) {
      return;
    }
    // An IPP request opens with eight bytes: version (2), operation (2) and request id (4). All of
    // them are used below.
    if (!fill(length) || length < 8) return;
    const std::string body = in.substr(0, length);
    in.erase(0, length);
    const int operation = (static_cast<unsigned char>(body[2]) << 8) |
                          static_cast<unsigned char>(body[3]);
    {
      // Recorded before the answer is sent, so a test that has its answer finds the operation in
      // the list. The scope frees the lock before a slow send.
      std::lock_guard<std::mutex> hold(lock_);
      operations_.push_back(operation);
    }
    ScriptedAnswer answer;
    if (auto found = script_.find(operation); found != script_.end()) {
      answer = found->second;
    } else {
      answer.status = 0x0501;
    }
    // The explicit length 2 keeps the zero byte of version 2.0. The request's own id, bytes 4 to
    // 7, is echoed so that the client can match the answer; charset and language must lead the
    // operation group.
    const std::string ipp =
        std::string("\x02\x00", 2) + Short(answer.status) + body.substr(4, 4) +
        "\x01" + IppAttribute(0x47, "attributes-charset", "utf-8") +
        IppAttribute(0x48, "attributes-natural-language", "en") +
        answer.attributes + "\x03";
    const std::string http =
        "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
        "Content-Length: " +
        std::to_string(ipp.size()) + "\r\n\r\n";
    // The trickle covers the HTTP head too: 300 bytes at 10 ms each take at least 3 of the
    // connection's 30 seconds.
    if (!send_all(http + ipp, answer.trickle_ms)) return;
  }
}

}  // namespace tev::testing
