// A DOS error code or a value in its place, and the NUL-ended path of a
// DOS call read from conventional memory: what the DOS services' handlers
// carry a failure up by, to be turned into carry and AX at the registers.
#ifndef TEV_PLATFORM_DOS_DOS_PATH_H_
#define TEV_PLATFORM_DOS_DOS_PATH_H_

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "platform/dos/memory.h"

namespace tev::dos {

// A DOS error code in place of a value. A result of any type converts
// from it, so a failure is passed on as it is: return other.failure().
struct DosFailure {
  std::uint16_t code;
};

// A value, or the DOS error code that stands in its place.
template <typename T>
class DosResult {
 public:
  DosResult(T value) : state_(std::move(value)) {}    // NOLINT: implicit
  DosResult(DosFailure failure) : state_(failure) {}  // NOLINT: implicit
  static DosResult Failure(std::uint16_t dos_error) {
    return DosFailure{dos_error};
  }

  bool ok() const { return std::holds_alternative<T>(state_); }
  // 0 when ok.
  std::uint16_t error() const {
    return ok() ? 0 : std::get<DosFailure>(state_).code;
  }
  // The failure of a result that is not ok.
  DosFailure failure() const { return std::get<DosFailure>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, DosFailure> state_;
};

// Success, or a DOS error code.
struct DosStatus {
  std::uint16_t error = 0;
  bool ok() const { return error == 0; }
};

// The NUL-terminated path at `text` in conventional memory. It may run to
// the end of its segment, not only DOS's 128 bytes or the host's PATH_MAX,
// as host trees run deeper and the walk takes a path of any length; 3 (path
// not found) when no NUL ends it within the segment, rather than taking a
// cut path that may name something else.
DosResult<std::string> LoadDosPath(FarPointer text);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_PATH_H_
