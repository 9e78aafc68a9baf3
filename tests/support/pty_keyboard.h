// Standard input from a pseudo-terminal or a pipe for keyboard tests, with
// every wait bounded: a watchdog ends the input if a test would block.
#ifndef TEV_TESTS_SUPPORT_PTY_KEYBOARD_H_
#define TEV_TESTS_SUPPORT_PTY_KEYBOARD_H_

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tev::testing {

// Puts a new pseudo-terminal's slave on file descriptor 0 for the object's
// lifetime (the old standard input comes back afterwards).
class PtyKeyboard {
 public:
  explicit PtyKeyboard(int watchdog_ms = 10000);
  ~PtyKeyboard();
  PtyKeyboard(const PtyKeyboard&) = delete;
  PtyKeyboard& operator=(const PtyKeyboard&) = delete;

  // Sends bytes as typed keys at once.
  void Type(std::string_view keys);
  // Sends bytes from another thread once the terminal has left line mode
  // (so that the line discipline does not edit them first), after
  // `delay_ms` more; then hangs up when `hang_up` is set.
  void TypeWhenRaw(std::string keys, int delay_ms = 0, bool hang_up = false);
  // Waits for TypeWhenRaw's thread.
  void JoinTyping();
  // What the program wrote to the terminal within `timeout_ms` of quiet.
  std::string Output(int timeout_ms = 100);
  // The slave's present mode.
  termios Mode() const;
  // Ends the input: the terminal hangs up.
  void HangUp();
  bool watchdog_fired() const { return fired_; }

 private:
  std::atomic<int> master_{-1};
  int slave_ = -1;
  int saved_stdin_ = -1;
  std::thread typing_;
  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::atomic<bool> fired_{false};
};

// Puts a pipe on file descriptor 0 holding `input`; its writing end stays
// open while `keep_open` (write more with Write, end it with Close).
class PipeKeyboard {
 public:
  explicit PipeKeyboard(std::string_view input, bool keep_open = false,
                        int watchdog_ms = 10000);
  ~PipeKeyboard();
  PipeKeyboard(const PipeKeyboard&) = delete;
  PipeKeyboard& operator=(const PipeKeyboard&) = delete;

  void Write(std::string_view bytes);
  void WriteLater(std::string bytes, int delay_ms);
  void Close();

 private:
  int writer_ = -1;
  int saved_stdin_ = -1;
  std::thread later_;
  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PTY_KEYBOARD_H_
