// The table of open file numbers.
#include "platform/file_numbers.h"

#include <array>
#include <exception>
#include <utility>

#include "platform/error.h"

namespace tev {
namespace {

// Holds the open files in one array that owns them, indexed by file number, with null marking a
// free slot. Slot 0 stays empty, since numbers start at 1. FreeFileNumber reserves nothing: a
// number is taken only once RegisterFile fills its slot.
std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1>& Table() {
  static std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> table;
  return table;
}
}  // namespace

void RequireFreeFileNumber(int number) {
  if (number < 1 || number > kMaxFileNumber || Table()[number] != nullptr) {
    Raise(kErrorBadFileNumber);
  }
}

void RegisterFile(int number, std::unique_ptr<OpenFile> file) {
  RequireFreeFileNumber(number);
  Table()[number] = std::move(file);
}

OpenFile* FindFile(int number) {
  if (number < 1 || number > kMaxFileNumber) return nullptr;
  return Table()[number].get();
}

int FreeFileNumber() {
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    if (Table()[number] == nullptr) return number;
  }
  Raise(kErrorTooManyFiles);
}

void CloseFile(int number) {
  if (number < 1 || number > kMaxFileNumber) return;
  // Emptying the slot first frees the number even when Close raises; the local then destroys the
  // file either way.
  std::unique_ptr<OpenFile> file = std::move(Table()[number]);
  if (file != nullptr) file->Close();
}

void CloseAllFiles() {
  std::exception_ptr first;
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    try {
      CloseFile(number);
    } catch (...) {
      // Errors after the first are dropped.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace tev
