// The running program's PSP and environment block, built from the host's
// environment and the executable's path.
#include "platform/linux/dos/program_segments.h"

#include <limits.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/memory.h"
#include "platform/dos/psp.h"
#include "platform/linux/dos/host_directory.h"

extern char** environ;

namespace tev::dos {
namespace {

constexpr std::uint16_t kTopOfConventionalMemory = 0xA000;
constexpr std::uint8_t kInt20[] = {0xCD, 0x20};

// The host path of the running executable; argv[0] is not at hand in a
// library, and the kernel's link is exact where argv[0] may be relative.
std::string HostProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0) return "/";
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The DOS path of an absolute host path: C: then each component as its
// 8.3 name in its directory (the upper-cased host name when the directory
// cannot be read, which can only be a name the drive model cannot list
// either).
std::string DosPathOfHostPath(std::string_view host_path) {
  std::string dos_path = "C:";
  std::string host_directory = "/";
  std::size_t start = 0;
  while (start < host_path.size()) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    const std::string component(host_path.substr(start, end - start));
    start = end + 1;
    if (component.empty()) continue;
    std::optional<std::string> short_name;
    if (auto names = ReadDirectoryNames(host_directory)) {
      short_name = names->ShortNameOf(component);
    }
    dos_path += '\\';
    dos_path += short_name ? *short_name : UpperAscii(component);
    if (host_directory.back() != '/') host_directory += '/';
    host_directory += component;
  }
  if (dos_path == "C:") dos_path += '\\';
  return dos_path;
}

}  // namespace

std::string ProgramDosPath() { return DosPathOfHostPath(HostProgramPath()); }

void EnsureProgramSegments() {
  static bool built = false;
  if (built) return;
  built = true;

  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    variables.emplace_back(*entry);
  }
  const std::string block =
      EnvironmentBlockBytes(variables, ProgramDosPath(), kEnvironmentBytes);
  Memory().Store({kEnvironmentSegment, 0}, block);

  const FarPointer psp{kPspSegment, 0};
  Memory().SetByte({kPspSegment, kPspInt20Offset}, kInt20[0]);
  Memory().SetByte({kPspSegment, kPspInt20Offset + 1}, kInt20[1]);
  Memory().SetWord({kPspSegment, kPspMemoryTopOffset},
                   kTopOfConventionalMemory);
  ProgramSegmentPrefix(psp.segment).SetEnvironmentSegment(kEnvironmentSegment);
}

}  // namespace tev::dos
