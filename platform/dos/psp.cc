// A PSP's fields and the environment block's bytes.
#include "platform/dos/psp.h"

namespace tev::dos {

std::uint16_t ProgramSegmentPrefix::EnvironmentSegment() const {
  return Memory().Word({segment_, kPspEnvironmentOffset});
}

void ProgramSegmentPrefix::SetEnvironmentSegment(std::uint16_t segment) const {
  Memory().SetWord({segment_, kPspEnvironmentOffset}, segment);
}

std::string EnvironmentBlockBytes(const std::vector<std::string>& variables,
                                  std::string_view program_path,
                                  std::size_t capacity) {
  // The list's closing NUL, the count word and the path's NUL.
  constexpr std::size_t kFrame = 1 + 2 + 1;
  if (capacity < kFrame) return std::string();
  if (program_path.size() > capacity - kFrame) {
    program_path = program_path.substr(0, capacity - kFrame);
  }
  const std::size_t room = capacity - kFrame - program_path.size();
  std::string block;
  for (const std::string& variable : variables) {
    // A NUL inside a text would end it early and shift the list.
    if (variable.find('\0') != std::string::npos) continue;
    if (block.size() + variable.size() + 1 > room) break;
    block += variable;
    block += '\0';
  }
  block += '\0';
  block += static_cast<char>(kEnvironmentStringCount & 0xFF);
  block += static_cast<char>(kEnvironmentStringCount >> 8);
  block += program_path;
  block += '\0';
  return block;
}

}  // namespace tev::dos
