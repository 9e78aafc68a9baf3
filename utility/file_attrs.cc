// The file attribute routines over INT 21h functions 4300h and 4301h.
#include "utility/file_attrs.h"

#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"

namespace tev {
namespace {

constexpr std::uint16_t kGetAttributes = 0x4300;
constexpr std::uint16_t kSetAttributes = 0x4301;

std::int16_t Flag(std::uint16_t word, std::uint16_t bit) {
  return (word & bit) != 0 ? 1 : 0;
}

// Issues function `ax` on the NUL-terminated `name`; DOS's error code, or 0.
std::int16_t CallOnName(std::uint16_t ax, std::uint16_t cx,
                        const std::string& name, std::uint16_t& cx_out) {
  const dos::ScratchBlock name_block(name, 1);
  dos::RegistersLong registers;
  registers.ax = ax;
  registers.cx = cx;
  registers.ds = dos::kLibraryDataSegment;
  registers.es = dos::kLibraryDataSegment;
  registers.dx = name_block.pointer().offset;
  dos::CallInterrupt(dos::kDosInterrupt, registers, registers);
  cx_out = registers.cx;
  return dos::Carry(registers) ? static_cast<std::int16_t>(registers.ax) : 0;
}

}  // namespace

void GetFileAttrs(const std::string& name, FileAttrs& attrs) {
  std::uint16_t word = 0;
  attrs.AttrError = CallOnName(kGetAttributes, 0, name, word);
  // A failed call returns no attribute word.
  if (attrs.AttrError != 0) word = 0;
  attrs.AttrReadOnly = Flag(word, dos::kAttrReadOnly);
  attrs.AttrHidden = Flag(word, dos::kAttrHidden);
  attrs.AttrSystem = Flag(word, dos::kAttrSystem);
  attrs.AttrArchive = Flag(word, dos::kAttrArchive);
}

void SetFileAttrs(const std::string& name, FileAttrs& attrs) {
  std::uint16_t word = 0;
  if (attrs.AttrReadOnly != 0) word |= dos::kAttrReadOnly;
  if (attrs.AttrHidden != 0) word |= dos::kAttrHidden;
  if (attrs.AttrSystem != 0) word |= dos::kAttrSystem;
  if (attrs.AttrArchive != 0) word |= dos::kAttrArchive;
  std::uint16_t unused = 0;
  attrs.AttrError = CallOnName(kSetAttributes, word, name, unused);
}

}  // namespace tev
