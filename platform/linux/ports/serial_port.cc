// Serial ports.
#include "platform/linux/ports/serial_port.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/linux/ports/device_controls.h"
#include "platform/linux/ports/host_ports.h"

namespace tev {
namespace {

constexpr int kLinePollMs = 10;

// True when `a` and `b` differ at most in the data bits and parity.
bool SameApartFromFrame(const termios& a, const termios& b) {
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD;
  return (a.c_cflag & ~kFrame) == (b.c_cflag & ~kFrame) &&
         a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
         cfgetispeed(&a) == cfgetispeed(&b);
}

class SerialDevice : public FdPortDevice {
 public:
  SerialDevice(UniqueFd fd, PortId port, std::string path)
      : FdPortDevice(std::move(fd), port, std::move(path)) {}

  void Start() {
    termios line;
    if (tcgetattr(fd(), &line) != 0) {
      RaiseHostErrno(kErrorDeviceUnavailable, where(), errno);
    }
    SetSerialLine(line);
    bool frame_kept = false;
    if (tcsetattr(fd(), TCSANOW, &line) != 0) {
      int err = errno;
      // A driver keeps what it can of the frame (a pseudo-terminal keeps 8
      // data bits without parity). When the line already held all the rest,
      // the C library finds that nothing changed and reports EINVAL, as on
      // every run after the first on one terminal: the line is then as the
      // first run left it.
      termios now;
      if (err != EINVAL || tcgetattr(fd(), &now) != 0 ||
          !SameApartFromFrame(now, line)) {
        RaiseHostErrno(kErrorDeviceUnavailable, where(), err);
      }
      frame_kept = true;
    }
    modem_lines_ = Controls().ModemLines(fd()).ok();
    // Only a line without modem lines (a pseudo-terminal, where no frame
    // goes on a wire) may keep its own frame; a real serial line that
    // cannot take 7 data bits with even parity would garble every byte.
    if (frame_kept && modem_lines_) {
      RaiseHostErrno(kErrorDeviceUnavailable, where(), EINVAL,
                     "the line cannot be set to 7 data bits, even parity");
    }
    if (!modem_lines_) return;
    Controls().RaiseModemLines(fd(), TIOCM_DTR | TIOCM_RTS);
    if (!WaitForLines(TIOCM_DSR, PortTimeouts().dsr_open_ms)) {
      FailTimeout("no DSR within " + DurationText(PortTimeouts().dsr_open_ms),
                  "is the printer on and cabled?");
    }
  }

  void Write(std::string_view bytes) override {
    if (!modem_lines_) {
      WriteBytes(bytes);
      Drain();
      return;
    }
    // The handshake is judged per byte, so each byte leaves the line
    // before the next one is looked at.
    const int wait_ms = PortTimeouts().byte_handshake_ms;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!WaitForLines(TIOCM_CTS | TIOCM_DSR, wait_ms)) {
        FailTimeout("no CTS and DSR within " + std::to_string(wait_ms) + " ms");
      }
      WriteBytes(bytes.substr(i, 1));
      Drain();
    }
  }

  void Close() override {
    if (!failed()) {
      try {
        Drain();
      } catch (...) {
        descriptor().Reset();
        throw;
      }
    }
    FdPortDevice::Close();
  }

 private:
  // True once every line of `wanted` is up, false after `timeout_ms`.
  bool WaitForLines(int wanted, int timeout_ms) {
    const long long deadline = MonotonicMs() + timeout_ms;
    for (;;) {
      ControlReading lines = Controls().ModemLines(fd());
      if (!lines.ok()) FailWrite(lines.err);
      if ((lines.value & wanted) == wanted) return true;
      if (MonotonicMs() >= deadline) return false;
      SleepMs(kLinePollMs);
    }
  }

  // Waits until the queued bytes are on the line. The queue is watched
  // first, so a line that stops moving ends in 24 instead of a wait without
  // end in tcdrain.
  void Drain() {
    const int stall_ms = PortTimeouts().stall_ms;
    long long last_progress = MonotonicMs();
    int queued_before = -1;
    for (;;) {
      ControlReading queued = Controls().QueuedOutputBytes(fd());
      if (!queued.ok() || queued.value == 0) break;
      if (queued.value != queued_before) {
        queued_before = queued.value;
        last_progress = MonotonicMs();
      } else if (MonotonicMs() - last_progress >= stall_ms) {
        FailTimeout("no byte sent for " + DurationText(stall_ms));
      }
      SleepMs(kLinePollMs);
    }
    if (int err = Controls().DrainOutput(fd()); err != 0) FailWrite(err);
  }

  bool modem_lines_ = false;
};

// A terminal behind an LPT name: output processing off for the run, so
// that its bytes pass unchanged, and the terminal's own settings back when
// the port is closed or dropped (it may be the screen a person reads).
// The bytes already written were processed as they were written, so the
// settings go back at once, without waiting for them to leave.
class RawTerminal : public FdPortDevice {
 public:
  RawTerminal(UniqueFd fd, PortId port, std::string path, const termios& own)
      : FdPortDevice(std::move(fd), port, std::move(path)), own_(own) {}
  ~RawTerminal() override { Restore(); }

  void Start() {
    termios line = own_;
    if (!(line.c_oflag & OPOST)) return;
    line.c_oflag &= ~OPOST;
    if (tcsetattr(fd(), TCSANOW, &line) != 0) {
      RaiseHostErrno(kErrorDeviceUnavailable, where(), errno);
    }
    changed_ = true;
  }

  void Close() override {
    Restore();
    FdPortDevice::Close();
  }

 private:
  void Restore() {
    if (!changed_ || fd() < 0) return;
    changed_ = false;
    tcsetattr(fd(), TCSANOW, &own_);
  }

  termios own_;
  bool changed_ = false;
};

}  // namespace

void SetSerialLine(termios& line) {
  cfmakeraw(&line);
  // CTS and DSR are watched by the port itself, byte by byte, so the
  // driver's own handshake stays off; CLOCAL keeps a missing carrier from
  // holding the writes.
  line.c_cflag &= ~(CSIZE | PARODD | CSTOPB | CRTSCTS);
  line.c_cflag |= CS7 | PARENB | CREAD | CLOCAL;
  line.c_iflag &= ~(IXOFF | IXANY);
  cfsetispeed(&line, B300);
  cfsetospeed(&line, B300);
}

std::unique_ptr<PortDevice> OpenRawTerminal(UniqueFd fd, PortId port,
                                            std::string path) {
  termios line;
  if (tcgetattr(fd.get(), &line) != 0) {
    RaiseHostErrno(kErrorDeviceUnavailable, path, errno);
  }
  auto device =
      std::make_unique<RawTerminal>(std::move(fd), port, std::move(path), line);
  device->Start();
  return device;
}

std::unique_ptr<PortDevice> OpenSerialDevice(UniqueFd fd, PortId port,
                                             std::string path) {
  auto device =
      std::make_unique<SerialDevice>(std::move(fd), port, std::move(path));
  device->Start();
  return device;
}

}  // namespace tev
