// The read side of a FIFO for tests of what a program or port writes into
// one: opened before the writer, collecting until the writer closes.
#ifndef TEV_TESTS_SUPPORT_FIFO_READER_H_
#define TEV_TESTS_SUPPORT_FIFO_READER_H_

#include <string>
#include <thread>

namespace tev::testing {

class FifoReader {
 public:
  // Opens the FIFO at `path` without waiting for a writer. When `read`, a
  // thread collects what comes until the writer closes, giving up after
  // `timeout_ms / 10` polls of 10 ms; otherwise nothing is read.
  explicit FifoReader(const std::string& path, bool read = true,
                      int timeout_ms = 10000);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Waits for the writer to close, then gives what arrived.
  std::string Bytes();
  void CloseReadSide();

 private:
  void Collect(int polls);

  int fd_;
  std::thread thread_;
  std::string bytes_;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_FIFO_READER_H_
