// Lists with positions 1 to a capacity fixed by their owner; a store or a
// read outside those positions raises the subscript error (9).
#ifndef TEV_UTILITY_BOUNDED_LIST_H_
#define TEV_UTILITY_BOUNDED_LIST_H_

#include <cstdint>
#include <vector>

#include "platform/error.h"

namespace tev {

template <typename T>
class BoundedList {
 public:
  // Positions and capacities are 16-bit integers, as the counts that index
  // the lists are; a negative capacity makes an empty list.
  explicit BoundedList(std::int16_t capacity)
      : entries_(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) {}

  int capacity() const { return static_cast<int>(entries_.size()); }

  T& At(int position) { return entries_[Index(position)]; }
  const T& At(int position) const { return entries_[Index(position)]; }

  // Gives every position a default value again; the capacity stays.
  void Empty() {
    for (T& entry : entries_) entry = T();
  }

 private:
  std::size_t Index(int position) const {
    if (position < 1 || position > capacity()) {
      Raise(kErrorSubscriptOutOfRange);
    }
    return static_cast<std::size_t>(position - 1);
  }

  std::vector<T> entries_;
};

}  // namespace tev

#endif  // TEV_UTILITY_BOUNDED_LIST_H_
