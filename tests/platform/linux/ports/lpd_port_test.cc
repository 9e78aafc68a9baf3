// Line printer daemon ports in the test's own process: the address form,
// the control file, and a scripted daemon for the refusals and silences
// that no real server can be made to give.
#include "platform/linux/ports/lpd_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_ports.h"
#include "platform/ports/port_location.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/port_testing.h"

namespace tev {
namespace {

using testing::HostOpenCode;
using testing::LoopbackListener;
using testing::RaisedCode;
using testing::ScopedEnv;
using testing::ScopedPortTimeouts;

// Unlike the path of an IPP address, the queue is decoded: "text%5Fq" becomes "text_q". The rules
// apply to the decoded name, so an escaped space or slash is refused. Options may come in either
// order, but a question mark with nothing after it is not accepted.
TEST(LpdLocation, ParsesHostPortQueueAndOptions) {
  const struct {
    std::string_view text;
    bool valid;
    std::string host = {};
    std::string port = {};
    std::string queue = {};
    bool reserve = false;
    bool snmp = true;
  } cases[] = {
      {"lpd://printbox/raw", true, "printbox", "515", "raw"},
      {"LPD://printbox:1515/lp", true, "printbox", "1515", "lp"},
      {"lpd://[::1]/q?reserve=rfc1179", true, "::1", "515", "q", true},
      {"lpd://box/q?snmp=off&reserve=none", true, "box", "515", "q", false,
       false},
      {"lpd://box/Office%20Jet", false},
      {"lpd://box/text%5Fq", true, "box", "515", "text_q"},
      {"lpd://box/a/b", false},
      {"lpd://box/q%2Fx", false},
      {"lpd://box/q%2", false},
      {"lpd://box/q?reserve=any", false},
      {"lpd://box/q?", false},
      {"lpd://box/", false},
      {"lpd://box", false},
      {"lpd:///q", false},
      {"lpd://box/caf\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    std::optional<LpdLocation> parsed = ParseLpdLocation(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, c.host) << c.text;
    EXPECT_EQ(parsed->port, c.port) << c.text;
    EXPECT_EQ(parsed->queue, c.queue) << c.text;
    EXPECT_EQ(parsed->reserve, c.reserve) << c.text;
    EXPECT_EQ(parsed->snmp, c.snmp) << c.text;
  }
}

TEST(LpdPort, ControlFileNamesHostUserJobAndOneRawPrintLine) {
  // The fields are host, user and job number. Both file names are built from the last and the
  // first: "cfA" or "dfA", then 042, then desk.
  const LpdJobNames names = {"desk", "ann", "042"};
  EXPECT_EQ(LpdControlFile(names),
            "Hdesk\nPann\nJtev\nldfA042desk\nUdfA042desk\nNtev\n");
  EXPECT_EQ(LpdControlFileName(names), "cfA042desk");
  const LpdJobNames mine = ThisJobNames();
  // This machine's real names cannot be known here, so only their form is checked. The host goes
  // into file names and into lines of the protocol, where a space or a newline would end it early
  // and a slash would look like a path.
  EXPECT_EQ(mine.number.size(), 3u);
  EXPECT_LE(mine.host.size(), 31u);
  EXPECT_EQ(mine.host.find_first_of(" /\n"), std::string::npos);
}

// A daemon that answers each piece it reads with the next answer of its
// script: "" answers nothing (and reads on), and a closed script closes
// the connection. It takes one connection, and counts those it is offered.
class ScriptedDaemon {
 public:
  explicit ScriptedDaemon(std::vector<std::string> answers)
      : answers_(std::move(answers)), thread_([this] { Serve(); }) {}
  // The thread has to be joined before its std::thread is destroyed, or the program would be
  // terminated; Read() does that and may safely be called more than once.
  ~ScriptedDaemon() { Read(); }
  std::string Uri(std::string_view rest) const {
    return "lpd://127.0.0.1:" + std::to_string(listener_.port()) +
           std::string(rest);
  }
  // What the daemon read, once it is done.
  std::string Read() {
    // This ends the daemon instead of waiting for more input, so it is called after the job is
    // over. The flag stops the reading loop at its next turn, and the shutdown is there for a
    // thread still waiting in accept. After the join, read_ can be used without a lock.
    stop_ = true;
    listener_.Shutdown();
    if (thread_.joinable()) thread_.join();
    return read_;
  }
  // The source port of the connection it took.
  int peer_port() const { return peer_port_; }

 private:
  void Serve() {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd =
        accept(listener_.fd(), reinterpret_cast<sockaddr*>(&peer), &size);
    // Reached when the listener is shut down before a connection came; the daemon then has read
    // nothing.
    if (fd < 0) return;
    peer_port_ = ntohs(peer.sin_port);
    std::size_t next = 0;
    const long long deadline = MonotonicMs() + 10000;
    while (!stop_ && MonotonicMs() < deadline) {
      pollfd wait = {fd, POLLIN, 0};
      // The short wait of 50 ms lets the loop look at stop_ and the deadline again while the
      // client is silent.
      if (poll(&wait, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      read_.append(buffer, static_cast<std::size_t>(got));
      // A used-up script closes the connection only after one more piece has been read. With an
      // empty script the client therefore gets its first command out and then finds the connection
      // closed.
      if (next == answers_.size()) break;
      // An answer is spent on each recv, not on each command, so the script matches the job's
      // steps only because the client waits for an answer before it sends the next one.
      const std::string& answer = answers_[next++];
      // The client may have given up and closed by now; without MSG_NOSIGNAL the write could raise
      // SIGPIPE and end the whole test process.
      if (!answer.empty()) send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    close(fd);
  }

  LoopbackListener listener_{8};
  std::atomic<int> peer_port_{0};
  std::vector<std::string> answers_;
  std::atomic<bool> stop_{false};
  std::string read_;
  // Declared last because members are constructed in this order: Serve() starts running at once
  // and uses all the members above.
  std::thread thread_;
};

// Built from a count and a character, because the literal "\0" would turn into an empty string,
// which the daemon takes as the order to stay silent.
const std::string kAck(1, '\0');

// Opens the port, writes a job and closes it; the code raised.
int SendJob(PortId port) {
  TakeHostNote();
  return RaisedCode([&] {
    std::unique_ptr<PortDevice> device = HostPortOpener().Open(port);
    device->Write(
        "\x1b"
        "E\r\n");
    device->Close();
  });
}

TEST(LpdPort, RefusalsAndSilencesNameTheStageAndTheQueue) {
  ScopedPortTimeouts timeouts;
  PortTimeouts().lpd_answer_ms = 300;
  const struct {
    // The answers go in turn to the receive-job command, the control file's announcement, its
    // contents, the data file's announcement and its contents. The third row thus accepts three
    // steps and refuses the fourth, the data file.
    std::vector<std::string> answers;
    PortId port;
    int code;
    std::string note;  // after "tev: URI: "
  } cases[] = {
      {{std::string(1, '\x01')},
       PortId::kPrinterDevice,
       kErrorDeviceUnavailable,
       "the server refused the receive-job command for queue q (answer 1)"},
      {{kAck, kAck, "\x01no room\n"},
       PortId::kPrinterDevice,
       kErrorDeviceIo,
       "the server refused the control file for queue q (answer 1): no room; "
       "the server may want a reserved source port: add ?reserve=rfc1179 "
       "(tev must then run as root)"},
      {{kAck, kAck, kAck, std::string(1, '\x02')},
       PortId::kLpt2,
       kErrorDeviceUnavailable,
       "the server refused the data file for queue q (answer 2)"},
      {{kAck, ""},
       PortId::kPrinterDevice,
       kErrorDeviceTimeout,
       "no answer to the control file for queue q within 300 ms"},
      {{kAck, kAck, kAck, kAck, ""},
       PortId::kCom1,
       kErrorDeviceTimeout,
       "no answer to the data file for queue q within 300 ms"},
      {{},
       PortId::kPrinterDevice,
       kErrorDeviceUnavailable,
       "the server closed the connection at the receive-job command for "
       "queue q"},
  };
  for (const auto& c : cases) {
    // A new daemon for each row, since each serves a single connection; its port is part of the
    // address and so of the expected note.
    ScriptedDaemon daemon(c.answers);
    const std::string uri = daemon.Uri("/q?snmp=off");
    SCOPED_TRACE(c.note);
    ScopedEnv env(std::string(PortVariable(c.port)), uri);
    const long long started = MonotonicMs();
    EXPECT_EQ(SendJob(c.port), c.code);
    // The limit lies below the daemon's own 10 s deadline, so a silent row has to end through the
    // shortened 300 ms bound and not because the daemon closed the connection.
    EXPECT_LT(MonotonicMs() - started, 5000);
    EXPECT_EQ(HostNote(), "tev: " + uri + ": " + c.note);
  }
}

// With the option, a refused control file is not put down to the source
// port, and the daemon sees the job's commands in order.
TEST(LpdPort, ReservedPortJobReachesTheDaemonInOrder) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs root";
  // The third answer refuses the control file's contents, so the job stops there and no data file
  // command may appear in what the daemon read.
  ScriptedDaemon daemon({kAck, kAck, std::string(1, '\x01')});
  const std::string uri = daemon.Uri("/raw?reserve=rfc1179&snmp=off");
  ScopedEnv env("TEV_LPT1", uri);
  EXPECT_EQ(SendJob(PortId::kPrinterDevice), kErrorDeviceIo);
  EXPECT_EQ(HostNote(), "tev: " + uri +
                            ": the server refused the control file for queue "
                            "raw (answer 1)");
  const LpdJobNames names = ThisJobNames();
  const std::string control = LpdControlFile(names);
  // The announced size counts the control file alone; the zero byte that closes the transfer comes
  // after it and is not included.
  EXPECT_EQ(daemon.Read(), "\x02raw\n\x02" + std::to_string(control.size()) +
                               " cfA" + names.number + names.host + "\n" +
                               control + std::string(1, '\0'));
  // Seen from the daemon's side, this shows that the socket was really bound to a port from 721 to
  // 731.
  EXPECT_GE(daemon.peer_port(), 721);
  EXPECT_LE(daemon.peer_port(), 731);
}

TEST(LpdPort, MissingQueueIs68BeforeAnyConnection) {
  LoopbackListener listener(8);
  for (const std::string rest : {"", "/", "/?snmp=off"}) {
    const std::string uri =
        "lpd://127.0.0.1:" + std::to_string(listener.port()) + rest;
    ScopedEnv env("TEV_LPT1", uri);
    EXPECT_EQ(HostOpenCode(PortId::kPrinterDevice), kErrorDeviceUnavailable);
    EXPECT_EQ(HostNote(), "tev: " + uri +
                              ": no queue named; write it as "
                              "lpd://HOST[:PORT]/QUEUE");
  }
  // The system completes a connection to a listening socket without an accept, and the listener
  // then becomes readable. Finding nothing within 100 ms after the loop covers all three addresses
  // at once.
  pollfd wait = {listener.fd(), POLLIN, 0};
  EXPECT_EQ(poll(&wait, 1, 100), 0) << "a connection was made";
}

}  // namespace
}  // namespace tev
