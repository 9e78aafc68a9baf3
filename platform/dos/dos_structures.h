// DOS's file attribute bits, the 43-byte find data that functions 4Eh and
// 4Fh fill (read and written through accessors with named offsets), and the
// layout of the buffered-input buffer.
#ifndef TEV_PLATFORM_DOS_DOS_STRUCTURES_H_
#define TEV_PLATFORM_DOS_DOS_STRUCTURES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/memory.h"

namespace tev::dos {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// The find data (the Disk Transfer Area of a search).
namespace find_data {
inline constexpr std::size_t kReservedOffset = 0;
inline constexpr std::size_t kReservedBytes = 21;
inline constexpr std::size_t kAttributeOffset = 21;
inline constexpr std::size_t kTimeOffset = 22;
inline constexpr std::size_t kDateOffset = 24;
inline constexpr std::size_t kSizeOffset = 26;
inline constexpr std::size_t kNameOffset = 30;
inline constexpr std::size_t kNameBytes = 13;  // 8.3 name and its NUL
inline constexpr std::size_t kBytes = 43;

static_assert(kReservedOffset + kReservedBytes == kAttributeOffset);
static_assert(kAttributeOffset + 1 == kTimeOffset);
static_assert(kTimeOffset + 2 == kDateOffset);
static_assert(kDateOffset + 2 == kSizeOffset);
static_assert(kSizeOffset + 4 == kNameOffset);
static_assert(kNameOffset + kNameBytes == kBytes);

// What this layer keeps of a search in the reserved bytes: the drive (1 =
// A:), the attribute mask, the host-side slot and its serial (so a recycled
// slot is noticed), and the position of the next entry in the slot's
// snapshot. A search thus continues from the record alone.
inline constexpr std::size_t kStateDriveOffset = 0;
inline constexpr std::size_t kStateMaskOffset = 1;
inline constexpr std::size_t kStateSlotOffset = 2;      // word
inline constexpr std::size_t kStateSerialOffset = 4;    // double word
inline constexpr std::size_t kStatePositionOffset = 8;  // double word
inline constexpr std::size_t kStateEndOffset = 12;
static_assert(kStateEndOffset <= kReservedBytes);
}  // namespace find_data

// DOS's buffered-input buffer (function 0Ah): the most bytes it may hold
// (the CR included), the count typed (the CR not counted), then the
// characters and a CR.
namespace input_buffer {
inline constexpr std::uint16_t kMaxOffset = 0;
inline constexpr std::uint16_t kCountOffset = 1;
inline constexpr std::uint16_t kTextOffset = 2;
}  // namespace input_buffer

// The find data at `base` in conventional memory.
class FindDataView {
 public:
  FindDataView(ConventionalMemory& memory, FarPointer base)
      : memory_(memory), base_(base) {
    memory_.Bytes(base_, find_data::kBytes);  // all 43 bytes addressable
  }

  std::uint8_t attribute() const { return Byte(find_data::kAttributeOffset); }
  void set_attribute(std::uint8_t v) {
    SetByte(find_data::kAttributeOffset, v);
  }
  std::uint16_t time() const {
    return memory_.Word(At(find_data::kTimeOffset));
  }
  void set_time(std::uint16_t v) {
    memory_.SetWord(At(find_data::kTimeOffset), v);
  }
  std::uint16_t date() const {
    return memory_.Word(At(find_data::kDateOffset));
  }
  void set_date(std::uint16_t v) {
    memory_.SetWord(At(find_data::kDateOffset), v);
  }
  std::uint32_t size() const {
    return memory_.DoubleWord(At(find_data::kSizeOffset));
  }
  void set_size(std::uint32_t v) {
    memory_.SetDoubleWord(At(find_data::kSizeOffset), v);
  }
  std::string name() const {
    return memory_.LoadAsciiz(At(find_data::kNameOffset),
                              find_data::kNameBytes);
  }
  // Stores up to 12 characters and fills the rest of the field with NULs.
  void set_name(std::string_view name);

  std::uint8_t state_drive() const {
    return Byte(find_data::kStateDriveOffset);
  }
  std::uint8_t state_mask() const { return Byte(find_data::kStateMaskOffset); }
  std::uint16_t state_slot() const {
    return memory_.Word(At(find_data::kStateSlotOffset));
  }
  std::uint32_t state_serial() const {
    return memory_.DoubleWord(At(find_data::kStateSerialOffset));
  }
  std::uint32_t state_position() const {
    return memory_.DoubleWord(At(find_data::kStatePositionOffset));
  }
  // Writes the whole state and clears the rest of the reserved bytes.
  void set_state(std::uint8_t drive, std::uint8_t mask, std::uint16_t slot,
                 std::uint32_t serial, std::uint32_t position);
  void set_state_position(std::uint32_t position) {
    memory_.SetDoubleWord(At(find_data::kStatePositionOffset), position);
  }

 private:
  FarPointer At(std::size_t offset) const {
    return {base_.segment, static_cast<std::uint16_t>(base_.offset + offset)};
  }
  std::uint8_t Byte(std::size_t offset) const {
    return memory_.Byte(At(offset));
  }
  void SetByte(std::size_t offset, std::uint8_t v) {
    memory_.SetByte(At(offset), v);
  }

  ConventionalMemory& memory_;
  FarPointer base_;
};

inline void FindDataView::set_name(std::string_view name) {
  for (std::size_t i = 0; i < find_data::kNameBytes; ++i) {
    const bool inside = i + 1 < find_data::kNameBytes && i < name.size();
    SetByte(find_data::kNameOffset + i,
            inside ? static_cast<std::uint8_t>(name[i]) : 0);
  }
}

inline void FindDataView::set_state(std::uint8_t drive, std::uint8_t mask,
                                    std::uint16_t slot, std::uint32_t serial,
                                    std::uint32_t position) {
  for (std::size_t i = 0; i < find_data::kReservedBytes; ++i) {
    SetByte(find_data::kReservedOffset + i, 0);
  }
  SetByte(find_data::kStateDriveOffset, drive);
  SetByte(find_data::kStateMaskOffset, mask);
  memory_.SetWord(At(find_data::kStateSlotOffset), slot);
  memory_.SetDoubleWord(At(find_data::kStateSerialOffset), serial);
  memory_.SetDoubleWord(At(find_data::kStatePositionOffset), position);
}

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_STRUCTURES_H_
