// Function 43h: file attributes (AL 00h get, AL 01h set) of a DOS path,
// and the attribute lock that a get keeps for the set that follows it.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/host.h"
#include "platform/linux/dos/dos_file_info.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {
namespace {

std::string LastHostName(const std::string& host_path) {
  return host_path.substr(host_path.rfind('/') + 1);
}

// A program changes attributes by reading them (4300h), changing its copy
// and setting them (4301h): the read takes the file's lock and keeps it
// until the program's next DOS call, so that two programs changing one file
// take turns and neither loses the other's change.
std::unique_ptr<AttributeLock>& HeldLock() {
  static std::unique_ptr<AttributeLock> held;
  return held;
}

}  // namespace

void ReleaseAttributeLock() { HeldLock().reset(); }

namespace {

// 4300h: the attributes in CX; the lock taken for the read is kept for a
// set that follows.
void GetAttributes(RegistersLong& r, const std::string& host,
                   const std::string& host_name) {
  std::unique_ptr<AttributeLock>& held = HeldLock();
  held = std::make_unique<AttributeLock>(host);
  struct stat st;
  if ((held->fd() >= 0 ? fstat(held->fd(), &st) : stat(host.c_str(), &st)) !=
      0) {
    const int error = errno;
    held.reset();
    Fail(r, DosErrorOfHost(error, kDosFileNotFound));
    return;
  }
  // A lock that another program would not give up is no reason to refuse
  // a read.
  r.cx = DosAttributesOf(host, host_name, st);
  Succeed(r);
}

// 4301h: the attributes of CX, under the lock of the get before when it
// still covers the file.
void SetAttributes(RegistersLong& r, const std::string& host,
                   const std::string& host_name,
                   std::unique_ptr<AttributeLock> earlier) {
  // The volume-label and directory bits are DOS's to give, not to set.
  if ((r.cx & ~static_cast<unsigned>(kAttrReadOnly | kAttrHidden | kAttrSystem |
                                     kAttrArchive)) != 0) {
    Fail(r, kDosAccessDenied);
    return;
  }
  std::unique_ptr<AttributeLock> lock = std::move(earlier);
  struct stat st;
  if (!lock || stat(host.c_str(), &st) != 0 || !lock->Covers(st)) {
    lock.reset();
    lock = std::make_unique<AttributeLock>(host);
  }
  if (lock->timed_out()) {
    Fail(r, kDosAccessDenied);
    return;
  }
  const DosStatus status = SetDosAttributes(
      host, host_name, static_cast<std::uint8_t>(r.cx), lock->fd());
  if (!status.ok()) {
    Fail(r, status.error);
    return;
  }
  Succeed(r);
}

}  // namespace

void HandleFileAttributes(RegistersLong& r) {
  // Whatever this call does, the lock an earlier get kept goes with it.
  std::unique_ptr<AttributeLock> earlier = std::move(HeldLock());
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
  DosResult<HostPath> resolved = ResolveHostPath(*name);
  if (!resolved.ok()) {
    Fail(r, resolved.error());
    return;
  }
  // Reached through its directory's descriptor, at any depth.
  const std::string host = resolved->AccessPath();
  const std::string host_name = LastHostName(resolved->path);
  if (operation == 0) {
    earlier.reset();
    GetAttributes(r, host, host_name);
  } else {
    SetAttributes(r, host, host_name, std::move(earlier));
  }
}

}  // namespace tev::dos
