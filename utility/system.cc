// The system routines over INT 21h functions 2Eh, 40h, 54h and 62h.
#include "utility/system.h"

#include "platform/dos/memory.h"
#include "platform/dos/psp.h"
#include "platform/dos/registers.h"
#include "platform/error.h"

namespace tev {
namespace {

// The count word between the variable list and the program path.
constexpr std::uint16_t kCountWordBytes = 2;

}  // namespace

std::int16_t GetVerifyFlag() {
  dos::Registers r;
  r.ax = 0x5400;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  return dos::Low(r.ax);
}

void SetVerifyFlag(const std::int16_t& flag) {
  dos::Registers r;
  r.ax = flag != 0 ? 0x2E01 : 0x2E00;
  r.dx = 0;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
}

std::string GetProgramDir() {
  dos::RegistersLong r;
  r.ax = 0x6200;
  r.ds = dos::kLibraryDataSegment;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  dos::ConventionalMemory& memory = dos::Memory();
  const std::uint16_t environment =
      dos::ProgramSegmentPrefix(r.bx).EnvironmentSegment();
  auto byte = [&](std::size_t offset) {
    return memory.Byte({environment, static_cast<std::uint16_t>(offset)});
  };

  // The list ends at the first pair of NULs; a block that begins with a NUL
  // holds no variables, and its path follows that one NUL.
  std::size_t path_start;
  if (byte(0) == 0) {
    path_start = 1 + kCountWordBytes;
  } else {
    std::size_t i = 1;
    while (i < dos::kEnvironmentBytes && !(byte(i) == 0 && byte(i - 1) == 0)) {
      ++i;
    }
    if (i >= dos::kEnvironmentBytes) Raise(kErrorIllegalFunctionCall);
    path_start = i + 1 + kCountWordBytes;
  }

  std::string path;
  std::size_t last_backslash = std::string::npos;
  for (std::size_t i = path_start; i < dos::kEnvironmentBytes && byte(i) != 0;
       ++i) {
    if (byte(i) == '\\') last_backslash = path.size();
    path += static_cast<char>(byte(i));
  }
  if (last_backslash == std::string::npos) Raise(kErrorIllegalFunctionCall);
  return path.substr(0, last_backslash + 1);
}

void WriteToHandle(const std::int16_t& handle, const std::string& text,
                   std::int16_t& status) {
  status = 0;
  if (text.empty()) return;
  dos::ScratchBlock bytes(text);
  dos::RegistersLong r;
  r.ax = 0x4000;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(text.size());
  r.ds = bytes.pointer().segment;
  r.dx = bytes.pointer().offset;
  dos::CallInterrupt(dos::kDosInterrupt, r, r);
  // A write that DOS cut short (a full disk) is a failure too.
  if (dos::Carry(r) || r.ax != text.size()) status = -1;
}

}  // namespace tev
