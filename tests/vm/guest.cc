// Runs the device cases inside the test machine: plays the printer on the
// USB gadget's side, watches the serial line's settings, and reports each
// run of tev on standard output as "@@ CASE KEY VALUE" lines.
//
// Usage: vm_guest CASES UDC-FILE
// CASES holds one case a line: the name, then TAB-separated KEY=VALUE
// fields: before (a shell command run first), env (space-separated
// NAME=VALUE), args (space-separated), mark (a device whose output the host
// reads: a marker naming the case goes there first), watch (a serial line
// whose settings are reported before and after the run), and for the USB
// printer: status (its status lines from the start), take (bytes it reads
// before it stops reading), after (ms between stopping and the event), then
// (the status set at that event), unplug (the event unplugs the printer),
// pause (ms it stops for before it reads on).
#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <linux/usb/g_printer.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/vm/hex_text.h"

namespace {

constexpr const char kGadget[] = "/dev/g_printer0";
constexpr const char kUsbPrinter[] = "/dev/usb/lp0";
constexpr const char kTev[] = "/bin/tev";
// tev bounds every stall by 30 s itself; this only keeps a hung run from
// holding up the machine.
constexpr long long kRunBoundMs = 45000;
constexpr long long kDrainMs = 300;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct Case {
  std::string name;
  std::map<std::string, std::string> fields;

  std::string Get(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
  long Number(const std::string& key, long fallback) const {
    auto it = fields.find(key);
    return it == fields.end() ? fallback
                              : std::strtol(it->second.c_str(), nullptr, 0);
  }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

void Report(const Case& c, const std::string& key, const std::string& value) {
  std::printf("@@ %s %s %s\n", c.name.c_str(), key.c_str(), value.c_str());
  std::fflush(stdout);
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      tev::SleepMs(1);
    }
  }
}

// The serial line as tev left it, read from a second descriptor of the
// same port.
struct Frame {
  speed_t speed = 0;
  tcflag_t cflag = 0;
  int lines = 0;
};

std::string FrameText(const Frame& f) {
  int bits = 8;
  switch (f.cflag & CSIZE) {
    case CS5:
      bits = 5;
      break;
    case CS6:
      bits = 6;
      break;
    case CS7:
      bits = 7;
      break;
    default:
      break;
  }
  const char* parity = !(f.cflag & PARENB)  ? "none"
                       : (f.cflag & PARODD) ? "odd"
                                            : "even";
  int baud = f.speed == B300      ? 300
             : f.speed == B9600   ? 9600
             : f.speed == B115200 ? 115200
                                  : -1;
  std::ostringstream text;
  text << "baud=" << baud << " bits=" << bits << " parity=" << parity
       << " stop=" << ((f.cflag & CSTOPB) ? 2 : 1)
       << " dtr=" << ((f.lines & TIOCM_DTR) ? 1 : 0)
       << " rts=" << ((f.lines & TIOCM_RTS) ? 1 : 0);
  return text.str();
}

bool ReadFrame(int fd, Frame& f) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  f.speed = cfgetospeed(&t);
  f.cflag = t.c_cflag;
  return ioctl(fd, TIOCMGET, &f.lines) == 0;
}

// Opens the serial port at 115200 8N1 with DTR and RTS down, so that what
// tev sets is seen as a change, and writes the case's marker.
int OpenSerial(const std::string& path, const std::string& marker) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  tcsetattr(fd, TCSANOW, &t);
  WriteAll(fd, marker);
  tcdrain(fd);
  int lower = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lower);
  return fd;
}

void WriteMarker(const std::string& path, const std::string& marker) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  WriteAll(fd, marker);
  close(fd);
}

// The status byte the host's printer driver reads from the gadget.
std::string HostStatus() {
  int fd = open(kUsbPrinter, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("open:") + std::strerror(errno);
  int status = 0;
  std::string text;
  if (ioctl(fd, LPGETSTATUS, &status) != 0) {
    text = std::string("ioctl:") + std::strerror(errno);
  } else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", status & 0xff);
    text = hex;
  }
  close(fd);
  return text;
}

pid_t StartTev(const Case& c, int out_fd) {
  std::vector<std::string> args = Words(c.Get("args"));
  std::vector<std::string> env = Words(c.Get("env"));
  env.push_back("PATH=/bin");
  pid_t pid = fork();
  if (pid != 0) return pid;
  int null_fd = open("/dev/null", O_RDONLY);
  dup2(null_fd, 0);
  dup2(out_fd, 1);
  dup2(out_fd, 2);
  std::vector<char*> argv = {const_cast<char*>(kTev)};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  execve(kTev, argv.data(), envp.data());
  _exit(127);
}

void RunCase(const Case& c, const std::string& udc_file) {
  if (c.Has("before")) {
    int status = std::system(c.Get("before").c_str());
    if (status != 0)
      Report(c, "error", "before: status " + std::to_string(status));
  }
  const std::string mark = c.Get("mark");
  const std::string marker = "@@" + c.name + "@@";
  int serial_fd = -1;
  if (mark.rfind("/dev/tty", 0) == 0) {
    serial_fd = OpenSerial(mark, marker);
    if (serial_fd < 0) Report(c, "error", "cannot open " + mark);
  } else if (!mark.empty()) {
    WriteMarker(mark, marker);
  }

  // A line tev must leave alone, read from a descriptor of its own.
  int watch_fd = -1;
  if (c.Has("watch")) {
    watch_fd = open(c.Get("watch").c_str(),
                    O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    Frame before;
    if (watch_fd < 0 || !ReadFrame(watch_fd, before)) {
      Report(c, "error", "cannot watch " + c.Get("watch"));
    } else {
      Report(c, "watch_before", FrameText(before));
    }
  }

  const bool usb = c.Has("status");
  int gadget_fd = -1;
  if (usb) {
    gadget_fd = open(kGadget, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (gadget_fd < 0) {
      Report(c, "error", std::string("gadget: ") + std::strerror(errno));
    } else {
      unsigned long status = static_cast<unsigned long>(c.Number("status", 0));
      ioctl(gadget_fd, GADGET_SET_PRINTER_STATUS, status);
      Report(c, "host_status", HostStatus());
    }
  }
  const long take = c.Number("take", -1);
  const long after_ms = c.Number("after", -1);
  const long pause_ms = c.Number("pause", -1);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  const long long start = tev::MonotonicMs();
  pid_t pid = StartTev(c, pipe_fds[1]);
  close(pipe_fds[1]);

  std::string output, received;
  bool reading = take != 0;
  long long stopped_at = take == 0 ? start : -1;
  long long event_at = -1;
  Frame during;
  bool frame_seen = false;
  int wait_status = 0;
  bool timed_out = false;
  for (;;) {
    pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    long long now = tev::MonotonicMs();
    if (now - start > kRunBoundMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      timed_out = true;
      break;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    }
    if (serial_fd >= 0) {
      Frame f;
      if (ReadFrame(serial_fd, f) && (f.lines & TIOCM_DTR)) {
        during = f;
        frame_seen = true;
      }
    }
    if (gadget_fd >= 0) {
      if (reading) {
        std::size_t want = sizeof buffer;
        if (take > 0 && stopped_at < 0) {
          want = static_cast<std::size_t>(take) - received.size();
        }
        n = read(gadget_fd, buffer, want);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        if (take > 0 && stopped_at < 0 &&
            received.size() >= static_cast<std::size_t>(take)) {
          reading = false;
          stopped_at = tev::MonotonicMs();
        }
      } else if (stopped_at >= 0 && event_at < 0) {
        if (pause_ms >= 0 && now - stopped_at >= pause_ms) {
          reading = true;
          event_at = now;
        } else if (after_ms >= 0 && now - stopped_at >= after_ms) {
          event_at = tev::MonotonicMs();
          if (c.Has("then")) {
            unsigned long status =
                static_cast<unsigned long>(c.Number("then", 0));
            ioctl(gadget_fd, GADGET_SET_PRINTER_STATUS, status);
          }
          if (c.Has("unplug")) {
            std::ofstream(udc_file) << "\n";
          }
        }
      }
    }
    tev::SleepMs(2);
  }
  const long long end = tev::MonotonicMs();
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);

  if (gadget_fd >= 0) {
    // What the printer had taken in but not yet read is part of what tev
    // sent; it is read out before the gadget is closed.
    if (!c.Has("unplug")) {
      long long quiet_since = tev::MonotonicMs();
      while (tev::MonotonicMs() - quiet_since < kDrainMs) {
        n = read(gadget_fd, buffer, sizeof buffer);
        if (n > 0) {
          received.append(buffer, static_cast<std::size_t>(n));
          quiet_since = tev::MonotonicMs();
        } else {
          tev::SleepMs(5);
        }
      }
    }
    close(gadget_fd);
    Report(c, "received", Hex(received));
  }
  if (serial_fd >= 0) {
    if (frame_seen) Report(c, "frame", FrameText(during));
    Frame after;
    if (ReadFrame(serial_fd, after)) Report(c, "frame_after", FrameText(after));
    close(serial_fd);
  }

  if (watch_fd >= 0) {
    Frame after;
    if (ReadFrame(watch_fd, after)) Report(c, "watch_after", FrameText(after));
    close(watch_fd);
  }

  int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                      : 128 + WTERMSIG(wait_status);
  Report(c, "exit", std::to_string(status));
  if (timed_out) Report(c, "timed_out", "1");
  Report(c, "ms", std::to_string(end - start));
  if (stopped_at >= 0) Report(c, "stall_ms", std::to_string(end - stopped_at));
  if (event_at >= 0) Report(c, "event_ms", std::to_string(end - event_at));
  std::string text = output;
  for (char& ch : text) {
    if (ch == '\n' || ch == '\r') ch = '|';
  }
  Report(c, "output", text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vm_guest CASES UDC-FILE\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  std::ifstream cases(argv[1]);
  for (std::string line; std::getline(cases, line);) {
    if (line.empty()) continue;
    Case c;
    std::istringstream fields(line);
    std::getline(fields, c.name, '\t');
    for (std::string field; std::getline(fields, field, '\t');) {
      std::size_t eq = field.find('=');
      if (eq == std::string::npos) {
        c.fields[field] = "";
      } else {
        c.fields[field.substr(0, eq)] = field.substr(eq + 1);
      }
    }
    Report(c, "begin", "");
    RunCase(c, argv[2]);
  }
  return 0;
}
