// The program segment prefix (PSP) and the environment block in
// conventional memory, in DOS's layout.
#ifndef TEV_PLATFORM_DOS_PSP_H_
#define TEV_PLATFORM_DOS_PSP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/memory.h"

namespace tev::dos {

// The parts of the 256-byte PSP that the layer fills. The command tail at
// 80h shares its room with the default transfer area and is left alone.
inline constexpr std::size_t kPspBytes = 0x100;
inline constexpr std::uint16_t kPspInt20Offset = 0x00;      // CD 20
inline constexpr std::uint16_t kPspMemoryTopOffset = 0x02;  // a segment
inline constexpr std::uint16_t kPspEnvironmentOffset = 0x2C;
static_assert(kPspEnvironmentOffset + 2 <= kDefaultDtaOffset);
static_assert(kDefaultDtaOffset < kPspBytes);

// Layout-checked access to a PSP in the image.
class ProgramSegmentPrefix {
 public:
  explicit ProgramSegmentPrefix(std::uint16_t segment) : segment_(segment) {}
  std::uint16_t EnvironmentSegment() const;
  void SetEnvironmentSegment(std::uint16_t segment) const;

 private:
  std::uint16_t segment_;
};

// The environment block: "NAME=value" texts each ended by NUL, one more
// NUL, the count word (1: one text follows), then the program's full path
// ended by NUL.
inline constexpr std::uint16_t kEnvironmentStringCount = 0x0001;

// The block's bytes for `variables` and `program_path`, at most
// `capacity` bytes long. The path always fits (it is cut only when it alone
// exceeds the capacity); variables are kept in order while they fit, and
// the first one that does not ends the list.
std::string EnvironmentBlockBytes(const std::vector<std::string>& variables,
                                  std::string_view program_path,
                                  std::size_t capacity);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_PSP_H_
