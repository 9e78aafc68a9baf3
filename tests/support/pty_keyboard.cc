// Pseudo-terminal and pipe keyboards for the keyboard tests.
#include "tests/support/pty_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/clock.h"
#include "platform/console/keyboard.h"

namespace tev::testing {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The result is -1 when standard input was closed beforehand; GiveBackStandardInput then closes
// descriptor 0 again and restores nothing.
int TakeStandardInput(int replacement) {
  const int saved = dup(STDIN_FILENO);
  if (dup2(replacement, STDIN_FILENO) < 0) throw std::runtime_error("dup2");
  DiscardKeyboardInput();
  return saved;
}

void GiveBackStandardInput(int saved) {
  DiscardKeyboardInput();
  if (saved >= 0) {
    dup2(saved, STDIN_FILENO);
    close(saved);
  } else {
    close(STDIN_FILENO);
  }
}

}  // namespace

PtyKeyboard::PtyKeyboard(int watchdog_ms) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) throw std::runtime_error("no pseudo-terminal slave");
  saved_stdin_ = TakeStandardInput(slave_);
  watchdog_ = std::thread([this, watchdog_ms] {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before waiting too, so a destructor that finishes before this
    // thread starts waiting is not missed. The result is false only when the time ran out with
    // finished_ still unset.
    if (!done_.wait_for(lock, std::chrono::milliseconds(watchdog_ms),
                        [this] { return finished_; })) {
      // Set before the hang-up, so a test whose read is ended by it already finds watchdog_fired()
      // true.
      fired_ = true;
      // A hung-up terminal ends the input, so a blocked read returns.
      HangUp();
    }
  });
}

PtyKeyboard::~PtyKeyboard() {
  // The typing thread uses both the master and the slave, so it ends first; the watchdog is joined
  // next, before the descriptors it might act on are closed.
  JoinTyping();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  watchdog_.join();
  GiveBackStandardInput(saved_stdin_);
  if (slave_ >= 0) close(slave_);
  HangUp();
}

void PtyKeyboard::Type(std::string_view keys) { WriteAll(master_, keys); }

void PtyKeyboard::TypeWhenRaw(std::string keys, int delay_ms, bool hang_up) {
  // Assigning to a std::thread that is still joinable would end the program, so an earlier typing
  // is waited for.
  JoinTyping();
  typing_ = std::thread([this, keys = std::move(keys), delay_ms, hang_up] {
    // At most 5000 tries with a 1 ms sleep, so about five seconds; after that the keys are sent
    // even if the terminal is still in line mode.
    for (int i = 0; i < 5000; ++i) {
      if ((Mode().c_lflag & ICANON) == 0) break;
      SleepMs(1);
    }
    SleepMs(delay_ms);
    WriteAll(master_, keys);
    if (hang_up) {
      // Give the reader the keys before the line goes dead.
      SleepMs(50);
      HangUp();
    }
  });
}

void PtyKeyboard::JoinTyping() {
  if (typing_.joinable()) typing_.join();
}

// The timeout starts again after each read, so the whole call can last longer while output keeps
// coming. After a hang-up poll ignores the -1 and the call returns empty once the time is up.
std::string PtyKeyboard::Output(int timeout_ms) {
  std::string out;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return out;
    char buffer[1024];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

termios PtyKeyboard::Mode() const {
  termios mode{};
  tcgetattr(slave_, &mode);
  return mode;
}

void PtyKeyboard::HangUp() {
  // Closing every slave descriptor but the one on fd 0 and then the master
  // makes reads on fd 0 fail with EIO, the end of this input.
  const int master = master_.exchange(-1);
  // The exchange hands the descriptor to a single caller, so the test, the typing thread and the
  // watchdog can all hang up and it is closed once.
  if (master >= 0) close(master);
}

PipeKeyboard::PipeKeyboard(std::string_view input, bool keep_open,
                           int watchdog_ms) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  writer_ = fds[1];
  saved_stdin_ = TakeStandardInput(fds[0]);
  // Descriptor 0 is now this process's one reading end of the pipe.
  close(fds[0]);
  // Nobody reads yet and the watchdog has not started, so `input` has to fit in the pipe's buffer
  // or this write blocks.
  Write(input);
  if (!keep_open) Close();
  watchdog_ = std::thread([this, watchdog_ms] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_.wait_for(lock, std::chrono::milliseconds(watchdog_ms),
                        [this] { return finished_; })) {
      lock.unlock();
      Close();
    }
  });
}

PipeKeyboard::~PipeKeyboard() {
  // A pending WriteLater is waited for, its delay included, because it still uses writer_.
  if (later_.joinable()) later_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  watchdog_.join();
  Close();
  GiveBackStandardInput(saved_stdin_);
}

void PipeKeyboard::Write(std::string_view bytes) {
  if (writer_ >= 0) WriteAll(writer_, bytes);
}

void PipeKeyboard::WriteLater(std::string bytes, int delay_ms) {
  // Once per object: only the destructor joins this thread, and assigning over a joinable one ends
  // the program.
  later_ = std::thread([this, bytes = std::move(bytes), delay_ms] {
    SleepMs(delay_ms);
    Write(bytes);
  });
}

void PipeKeyboard::Close() {
  const int writer = writer_;
  // Cleared before the close, so a later Write is dropped and another Close does nothing.
  writer_ = -1;
  if (writer >= 0) close(writer);
}

}  // namespace tev::testing
