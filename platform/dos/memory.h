// Conventional memory: one real-mode memory image addressed by
// segment:offset, where the library and the DOS layer exchange data.
#ifndef TEV_PLATFORM_DOS_MEMORY_H_
#define TEV_PLATFORM_DOS_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tev::dos {

struct FarPointer {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};

// Where things live in the image. DOS's own data first, then the
// environment block (DOS caps it at 32 KiB), the program segment prefix, the
// library's data segment (DS of every library call) and free memory.
inline constexpr std::uint16_t kDosDataSegment = 0x0060;
inline constexpr std::uint16_t kEnvironmentSegment = 0x0080;
inline constexpr std::size_t kEnvironmentBytes = 0x8000;
inline constexpr std::uint16_t kPspSegment = 0x0900;
inline constexpr std::uint16_t kDefaultDtaOffset = 0x0080;
inline constexpr std::uint16_t kLibraryDataSegment = 0x1000;
inline constexpr std::size_t kLibraryDataBytes = 0x10000;
inline constexpr std::uint16_t kFreeSegment = 0x2000;

class ConventionalMemory {
 public:
  // 1 MiB plus the 64 KiB that FFFF:FFFF reaches past it.
  static constexpr std::size_t kBytes = 0x110000;

  static std::uint32_t Linear(FarPointer p) {
    return (static_cast<std::uint32_t>(p.segment) << 4) + p.offset;
  }

  // `count` bytes from `p`; throws std::out_of_range past the image.
  std::span<std::uint8_t> Bytes(FarPointer p, std::size_t count);

  std::uint8_t Byte(FarPointer p) { return Bytes(p, 1)[0]; }
  void SetByte(FarPointer p, std::uint8_t value) { Bytes(p, 1)[0] = value; }
  // Little-endian words and double words.
  std::uint16_t Word(FarPointer p);
  void SetWord(FarPointer p, std::uint16_t value);
  std::uint32_t DoubleWord(FarPointer p);
  void SetDoubleWord(FarPointer p, std::uint32_t value);

  void Store(FarPointer p, std::string_view bytes);
  std::string Load(FarPointer p, std::size_t count);
  // The bytes from `p` up to (not including) the first NUL, at most
  // `max_bytes` of them.
  std::string LoadAsciiz(FarPointer p, std::size_t max_bytes);

 private:
  alignas(16) std::uint8_t image_[kBytes] = {};
};

// The process's one image.
ConventionalMemory& Memory();

// A block of the library's data segment, held for the lifetime of the object
// (blocks are released in the reverse order of their taking). Holds
// `contents`, then `zero_bytes` NULs: a NUL-terminated name is
// ScratchBlock(name, 1). Raises 5 when the segment has no room.
class ScratchBlock {
 public:
  explicit ScratchBlock(std::string_view contents, std::size_t zero_bytes = 0);
  ~ScratchBlock();
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  FarPointer pointer() const { return {kLibraryDataSegment, offset_}; }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> bytes() const;
  std::string Load() const;

 private:
  std::uint16_t offset_;
  std::size_t size_;
  std::size_t previous_top_;
};

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_MEMORY_H_
