// A seam: the one object of an interface that the code reaches (the
// console, the port opener, the DOS call's handler, the device controls),
// the real one unless a test has put a fake in its place for a scope.
#ifndef TEV_PLATFORM_SEAM_H_
#define TEV_PLATFORM_SEAM_H_

#include <utility>

namespace tev {

template <typename Interface>
class Seam {
 public:
  // The object a test installed, or else the one `real` gives (called only
  // then, so a real object that is costly to make is never made in tests).
  static Interface& Or(Interface& (*real)()) {
    return installed_ != nullptr ? *installed_ : real();
  }

  // Installs `fake` for the lifetime of the object; the one it replaced
  // comes back after it, so scopes nest.
  class Scoped {
   public:
    explicit Scoped(Interface& fake)
        : previous_(std::exchange(installed_, &fake)) {}
    ~Scoped() { installed_ = previous_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    Interface* previous_;
  };

 private:
  static inline Interface* installed_ = nullptr;
};

}  // namespace tev

#endif  // TEV_PLATFORM_SEAM_H_
