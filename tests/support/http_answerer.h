// A loopback peer that answers every HTTP request with the same bytes, for
// IPP printers that answer wrongly: a redirect, an HTTP error, a broken
// or an endless answer.
#ifndef TEV_TESTS_SUPPORT_HTTP_ANSWERER_H_
#define TEV_TESTS_SUPPORT_HTTP_ANSWERER_H_

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/loopback_printer.h"

namespace tev::testing {

class HttpAnswerer {
 public:
  // Once a request's header has come, sends `answer`, then `repeat` again
  // and again until the other side goes (when `repeat` is not empty), and
  // closes.
  explicit HttpAnswerer(std::string answer, std::string repeat = {});
  ~HttpAnswerer();
  HttpAnswerer(const HttpAnswerer&) = delete;
  HttpAnswerer& operator=(const HttpAnswerer&) = delete;

  // ipp://127.0.0.1:PORT/ipp/print
  std::string Uri() const;
  // How many connections it took.
  int connections() const { return connections_; }
  // How many bytes the other side has taken from it, all told.
  long long bytes_sent() const { return bytes_sent_; }

 private:
  void Serve();
  void Answer(int connection);

  LoopbackListener listener_;
  std::string answer_;
  std::string repeat_;
  std::atomic<int> connections_{0};
  std::atomic<long long> bytes_sent_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_HTTP_ANSWERER_H_
