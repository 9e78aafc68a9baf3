// The conventional-memory image and the library's scratch blocks.
#include "platform/dos/memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/error.h"

namespace tev::dos {
namespace {
// Offset 0 of the library segment stays unused, so no block is at a null
// offset.
constexpr std::size_t kFirstScratchOffset = 0x10;
// The next free offset in the library segment, shared by every ScratchBlock. It is wider than an
// offset because a full segment leaves it at 0x10000, which 16 bits cannot hold.
std::size_t scratch_top = kFirstScratchOffset;
}  // namespace

std::span<std::uint8_t> ConventionalMemory::Bytes(FarPointer p,
                                                  std::size_t count) {
  const std::size_t start = Linear(p);
  // Testing the count first keeps the subtraction from wrapping below zero, and no sum is formed
  // that a huge count could overflow.
  if (count > kBytes || start > kBytes - count) {
    throw std::out_of_range("address outside conventional memory");
  }
  return {image_ + start, count};
}

std::uint16_t ConventionalMemory::Word(FarPointer p) {
  auto b = Bytes(p, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void ConventionalMemory::SetWord(FarPointer p, std::uint16_t value) {
  auto b = Bytes(p, 2);
  b[0] = static_cast<std::uint8_t>(value & 0xFF);
  b[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t ConventionalMemory::DoubleWord(FarPointer p) {
  auto b = Bytes(p, 4);
  return static_cast<std::uint32_t>(b[0]) |
         (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) |
         (static_cast<std::uint32_t>(b[3]) << 24);
}

void ConventionalMemory::SetDoubleWord(FarPointer p, std::uint32_t value) {
  auto b = Bytes(p, 4);
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void ConventionalMemory::Store(FarPointer p, std::string_view bytes) {
  auto b = Bytes(p, bytes.size());
  std::copy(bytes.begin(), bytes.end(), b.begin());
}

std::string ConventionalMemory::Load(FarPointer p, std::size_t count) {
  auto b = Bytes(p, count);
  return std::string(b.begin(), b.end());
}

std::string ConventionalMemory::LoadAsciiz(FarPointer p,
                                           std::size_t max_bytes) {
  const std::size_t start = Linear(p);
  if (start >= kBytes) throw std::out_of_range("address outside memory");
  // Near the end of the image the limit shrinks to what is left, so Bytes does not throw for a
  // large max_bytes. When no NUL lies in that range, the whole range is returned.
  const std::size_t count = std::min(max_bytes, kBytes - start);
  auto b = Bytes(p, count);
  auto nul = std::find(b.begin(), b.end(), 0);
  return std::string(b.begin(), nul);
}

ConventionalMemory& Memory() {
  static ConventionalMemory memory;
  return memory;
}

ScratchBlock::ScratchBlock(std::string_view contents, std::size_t zero_bytes)
    : offset_(0),
      size_(contents.size() + zero_bytes),
      previous_top_(scratch_top) {
  // The check comes before scratch_top moves, because a constructor that throws runs no destructor
  // and nothing would put the top back. With no other block held, the largest that fits is 0xFFF0
  // bytes: 0x10000 less the 0x10 kept unused.
  if (size_ > kLibraryDataBytes - scratch_top) Raise(kErrorIllegalFunctionCall);
  offset_ = static_cast<std::uint16_t>(scratch_top);
  scratch_top += size_;
  auto b = bytes();
  std::copy(contents.begin(), contents.end(), b.begin());
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(contents.size()), b.end(),
            0);
}

// Puts back the top saved at construction, which frees everything above it too. Ending an outer
// block first would let the next block overwrite bytes an inner one still holds.
ScratchBlock::~ScratchBlock() { scratch_top = previous_top_; }

std::span<std::uint8_t> ScratchBlock::bytes() const {
  return Memory().Bytes(pointer(), size_);
}

std::string ScratchBlock::Load() const {
  return Memory().Load(pointer(), size_);
}

}  // namespace tev::dos
