// dosfree [DRIVE]: a drive's free space (GetDiskSpace) and allocation
// (GetDriveAlloc), one field a line as "Name: value" in decimal. Without a
// drive, the default drive. An invalid drive shows its markers (-1, 255).
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/standard_files.h"
#include "tools/support/tool_messages.h"
#include "utility/drives.h"

namespace {

constexpr tev::tools::ToolHelp kHelp = {
    "dosfree", "dosfree [DRIVE]",
    "Shows a DOS drive's free space and allocation, one field a line as\n"
    "\"Name: value\".\n",
    "  DRIVE      a drive letter, as C, c: or C:\\ (default: the current "
    "drive)\n"};

// A drive as DOS writes one: a letter, then optionally a colon and a
// backslash (or slash): C, c:, C:\.
bool IsDrive(const std::string& text) {
  if (text.empty() || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
    return false;
  }
  if (text.size() == 1) return true;
  if (text[1] != ':') return false;
  return text.size() == 2 ||
         (text.size() == 3 && (text[2] == '\\' || text[2] == '/'));
}

}  // namespace

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  if (const auto status = tev::tools::AnswerHelpOrVersion(kHelp, argc, argv)) {
    return *status;
  }
  if (argc > 2 || (argc == 2 && !IsDrive(argv[1]))) {
    return tev::tools::Usage(kHelp);
  }
  const std::string drive = argc == 2 ? argv[1] : "";
  tev::DiskSpace space;
  tev::GetDiskSpace(drive, space);
  tev::DriveAlloc allocation;
  tev::GetDriveAlloc(drive, allocation);
  std::printf(
      "SectorsPerCluster: %d\nBytesPerSector: %d\nTotalClusters: %ld\n"
      "FreeClusters: %ld\nFreeBytes: %ld\n",
      space.SectorsPerCluster, space.BytesPerSector,
      static_cast<long>(space.TotalClusters),
      static_cast<long>(space.FreeClusters),
      static_cast<long>(space.FreeBytes));
  std::printf("SectorsPerCluster: %d\nBytesPerSector: %d\nMediaId: %d\n",
              allocation.SectorsPerCluster, allocation.BytesPerSector,
              allocation.MediaId);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
