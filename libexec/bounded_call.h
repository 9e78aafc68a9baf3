// A call that may never return (the system's resolver asking a name
// server that does not answer), made on a thread of its own and waited for
// within a bound. The helpers use it where the library offers no bound.
#ifndef TEV_LIBEXEC_BOUNDED_CALL_H_
#define TEV_LIBEXEC_BOUNDED_CALL_H_

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tev {

// What `call` returns, or nothing when it has not returned within
// `bound_ms`. A call that has not returned is left running: the process
// is expected to end soon, without waiting for it, and what it returns
// late is released by `release` (when given).
template <typename Result, typename Call>
std::optional<Result> CallWithin(int bound_ms, Call call,
                                 void (*release)(Result&) = nullptr) {
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    std::optional<Result> result;
    bool abandoned = false;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call = std::move(call), release]() mutable {
    Result result = call();
    std::lock_guard<std::mutex> hold(shared->lock);
    if (shared->abandoned) {
      if (release != nullptr) release(result);
      return;
    }
    shared->result = std::move(result);
    shared->done.notify_one();
  }).detach();
  std::unique_lock<std::mutex> hold(shared->lock);
  shared->done.wait_for(hold, std::chrono::milliseconds(bound_ms),
                        [&] { return shared->result.has_value(); });
  if (!shared->result) shared->abandoned = true;
  return std::move(shared->result);
}

}  // namespace tev

#endif  // TEV_LIBEXEC_BOUNDED_CALL_H_
