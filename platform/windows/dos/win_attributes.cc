// File attributes over GetFileAttributesW and SetFileAttributesW: the
// R, H, S and A bits are the file system's own, the archive bit kept as
// Windows keeps it (set by every write).
#include "platform/dos/dos_structures.h"
#include "platform/windows/dos/win_dos.h"

namespace tev::dos {

void HandleFileAttributes(RegistersLong& r) {
  const std::uint8_t operation = Low(r.ax);
  if (operation > 1) {
    Fail(r, kDosInvalidFunction);
    return;
  }
  const std::optional<std::string> text = LoadDosText({r.ds, r.dx});
  const std::optional<std::wstring> path =
      text ? FullPath(*text) : std::nullopt;
  if (!path || text->find_first_of("*?") != std::string::npos) {
    Fail(r, kDosPathNotFound);
    return;
  }
  const DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Fail(r, DosErrorOfWin32(GetLastError(), kDosFileNotFound));
    return;
  }
  constexpr DWORD kSettable =
      kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
  if (operation == 0) {
    r.cx =
        static_cast<std::uint16_t>(attributes & (kSettable | kAttrDirectory));
    Succeed(r);
    return;
  }
  // The volume-label and directory bits are DOS's to give, not to set.
  if ((r.cx & ~kSettable) != 0) {
    Fail(r, kDosAccessDenied);
    return;
  }
  // Bits DOS does not know (compressed, not indexed, ...) stay as they are.
  DWORD wanted = (attributes & ~kSettable & ~FILE_ATTRIBUTE_DIRECTORY) |
                 (r.cx & kSettable);
  if ((wanted & ~FILE_ATTRIBUTE_NORMAL) == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  wanted &= (wanted == FILE_ATTRIBUTE_NORMAL) ? ~DWORD{0}
                                              : ~DWORD{FILE_ATTRIBUTE_NORMAL};
  if (!SetFileAttributesW(path->c_str(), wanted)) {
    Fail(r, DosErrorOfWin32(GetLastError(), kDosAccessDenied));
    return;
  }
  Succeed(r);
}

}  // namespace tev::dos
