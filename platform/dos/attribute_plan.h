// The attribute rules of a host whose objects have a Unix mode and a
// user.DOSATTRIB value, apart from the host calls: the DOS attribute byte
// that they show, and the mode and value a change of it ends with.
#ifndef TEV_PLATFORM_DOS_ATTRIBUTE_PLAN_H_
#define TEV_PLATFORM_DOS_ATTRIBUTE_PLAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_attrib_value.h"

namespace tev::dos {

// A host object's mode as its stat gives it: the type field and the
// permission bits, with their Unix values.
using HostMode = std::uint32_t;

// The attribute bits that user.DOSATTRIB carries for this layer besides
// read-only.
inline constexpr std::uint8_t kXattrBits = 0x02 | 0x04 | 0x20;

// The DOS attribute byte of a host object whose mode (with its type bits)
// is `mode`, whose user.DOSATTRIB value reads as `dos_attrib` (nothing:
// none, or one in no known form) and whose name in its directory is
// `host_name`: 10h for a directory; 01h for a file without the owner's
// write permission or whose value holds 01h (never for a directory); 02h,
// 04h and 20h from the value, else 20h for a file and 02h for a name that
// begins with '.'.
std::uint8_t DosAttributesFrom(HostMode mode,
                               const std::optional<DosAttribValue>& dos_attrib,
                               std::string_view host_name);

// What setting the attribute byte `attributes` comes to.
struct AttributePlan {
  // The mode the object ends with (unchanged for a directory).
  HostMode mode = 0;
  // The user.DOSATTRIB value to write, or nothing when it stays as it is.
  std::optional<std::string> dos_attrib;
  // Whether the object ends read-only (a file whose write bits go).
  bool read_only = false;
};

// The plan for the object of `mode` (with its type bits), raw user.DOSATTRIB
// value `dos_attrib` (nothing when it has none) and name `host_name`, under
// the process's `umask`. Read-only: the write bits removed, or restored (as
// the umask allows, the owner's always), and bit 01h of a value in a known
// form set or cleared with them. Hidden, system and archive go into the
// value in the form it has, other layers' bits in it kept; a new value (text)
// is made only when they differ from what the object shows without one, and
// then carries read-only too. A directory is never made read-only.
AttributePlan PlanAttributeChange(HostMode mode,
                                  const std::optional<std::string>& dos_attrib,
                                  std::string_view host_name,
                                  std::uint8_t attributes, HostMode umask);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_ATTRIBUTE_PLAN_H_
