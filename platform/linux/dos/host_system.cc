// Functions 2Eh, 40h, 54h, 59h, 62h: verify flag, handle output, the last
// error, PSP.
#include <string_view>

#include "platform/dos/memory.h"
#include "platform/dos/psp.h"
#include "platform/host.h"
#include "platform/linux/dos/handles.h"
#include "platform/linux/dos/host_dos.h"
#include "platform/linux/dos/program_segments.h"

namespace tev::dos {

void HandleSetVerify(RegistersLong& r) {
  // AL 0 off, 1 on; DOS leaves the flag alone for any other value.
  if (Low(r.ax) == 0) SetVerifyWrites(false);
  if (Low(r.ax) == 1) SetVerifyWrites(true);
}

void HandleGetVerify(RegistersLong& r) { SetLow(r.ax, VerifyWrites() ? 1 : 0); }

void HandleWrite(RegistersLong& r) {
  std::string_view bytes;
  if (r.cx > 0) {
    auto span = Memory().Bytes({r.ds, r.dx}, r.cx);
    bytes = {reinterpret_cast<const char*>(span.data()), span.size()};
  }
  const WriteOutcome result = WriteHandle(r.bx, bytes);
  if (!result.ok()) {
    Fail(r, result.dos_error);
    return;
  }
  r.ax = r.cx;
  Succeed(r);
}

void HandleGetPsp(RegistersLong& r) {
  EnsureProgramSegments();
  r.bx = kPspSegment;
}

}  // namespace tev::dos
