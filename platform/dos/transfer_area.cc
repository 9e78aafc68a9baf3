// The disk transfer area's address.
#include "platform/dos/transfer_area.h"

#include "platform/dos/memory.h"

namespace tev::dos {

FarPointer& TransferAddress() {
  static FarPointer address{kPspSegment, kDefaultDtaOffset};
  return address;
}

}  // namespace tev::dos
