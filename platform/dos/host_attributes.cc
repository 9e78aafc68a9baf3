// Function 43h: file attributes (AL 00h get, AL 01h set) of a DOS path.
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos_file_info.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/drive_model.h"
#include "platform/dos/handlers.h"
#include "platform/dos/host_dos.h"
#include "platform/dos/memory.h"

namespace tev::dos {
namespace {

std::string LastHostName(const std::string& host_path) {
  return host_path.substr(host_path.rfind('/') + 1);
}

}  // namespace

void HandleFileAttributes(RegistersLong& r) {
  const std::uint8_t operation = Low(r.ax);
  if (operation > 1) {
    Fail(r, kDosInvalidFunction);
    return;
  }
  DosResult<std::string> name = LoadDosPath({r.ds, r.dx});
  if (!name.ok()) {
    Fail(r, name.error());
    return;
  }
  DosResult<std::string> host = ResolvePath(*name);
  if (!host.ok()) {
    Fail(r, host.error());
    return;
  }
  if (operation == 0) {
    struct stat st;
    if (stat(host->c_str(), &st) != 0) {
      Fail(r, kDosFileNotFound);
      return;
    }
    r.cx = DosAttributesOf(*host, LastHostName(*host), st);
    Succeed(r);
    return;
  }
  // The volume-label and directory bits are DOS's to give, not to set.
  if ((r.cx & ~static_cast<unsigned>(kAttrReadOnly | kAttrHidden | kAttrSystem |
                                     kAttrArchive)) != 0) {
    Fail(r, kDosAccessDenied);
    return;
  }
  const DosStatus status = SetDosAttributes(*host, LastHostName(*host),
                                            static_cast<std::uint8_t>(r.cx));
  if (!status.ok()) {
    Fail(r, status.error);
    return;
  }
  Succeed(r);
}

}  // namespace tev::dos
