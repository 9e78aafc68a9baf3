// The disk transfer area: where DOS puts a search's find data, set and
// read by functions 1Ah and 2Fh, and at the PSP's offset 80h until then.
#ifndef TEV_PLATFORM_DOS_TRANSFER_AREA_H_
#define TEV_PLATFORM_DOS_TRANSFER_AREA_H_

#include "platform/dos/memory.h"

namespace tev::dos {

FarPointer& TransferAddress();

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_TRANSFER_AREA_H_
