// The attribute byte of a host object and the plan of its change.
#include "platform/dos/attribute_plan.h"

#include "platform/dos/dos_structures.h"

namespace tev::dos {
namespace {

// The bits of a mode this plan reads and sets, as the host's stat gives
// them: the type field and its directory value, and the write permissions.
constexpr HostMode kTypeBits = 0170000;
constexpr HostMode kDirectoryType = 0040000;
constexpr HostMode kOwnerWrite = 0200;
constexpr HostMode kOthersWrite = 0020 | 0002;  // group and other
constexpr HostMode kWriteBits = kOwnerWrite | kOthersWrite;

bool IsDirectoryMode(HostMode mode) {
  return (mode & kTypeBits) == kDirectoryType;
}

bool IsDotName(std::string_view name) {
  return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

}  // namespace

std::uint8_t DosAttributesFrom(HostMode mode,
                               const std::optional<DosAttribValue>& dos_attrib,
                               std::string_view host_name) {
  const bool directory = IsDirectoryMode(mode);
  std::uint8_t attributes = directory ? kAttrDirectory : 0;
  if (!directory &&
      ((mode & kOwnerWrite) == 0 ||
       (dos_attrib && (dos_attrib->attributes() & kAttrReadOnly) != 0))) {
    attributes |= kAttrReadOnly;
  }
  if (dos_attrib) {
    attributes |=
        static_cast<std::uint8_t>(dos_attrib->attributes() & kXattrBits);
  } else {
    if (!directory) attributes |= kAttrArchive;
    if (IsDotName(host_name)) attributes |= kAttrHidden;
  }
  return attributes;
}

AttributePlan PlanAttributeChange(HostMode mode,
                                  const std::optional<std::string>& dos_attrib,
                                  std::string_view host_name,
                                  std::uint8_t attributes, HostMode umask) {
  const bool directory = IsDirectoryMode(mode);
  const std::optional<DosAttribValue> stored =
      dos_attrib ? DosAttribValue::Parse(*dos_attrib) : std::nullopt;
  const std::uint8_t current = DosAttributesFrom(mode, stored, host_name);

  AttributePlan plan;
  plan.read_only = !directory && (attributes & kAttrReadOnly) != 0;
  plan.mode = mode & 07777;
  if (!directory) {
    if (plan.read_only) {
      plan.mode &= ~kWriteBits;
    } else if ((plan.mode & kOwnerWrite) == 0) {
      plan.mode |= kOwnerWrite | (kOthersWrite & ~umask);
    }
  }

  // The value, in the form it has; other layers' bits in it (directory,
  // not-indexed, ...) stay. A new one is made only for hidden, system and
  // archive, and then carries read-only too, as a stored value always
  // does.
  const std::uint8_t want_bits = attributes & kXattrBits;
  std::optional<std::string> value;
  if (stored) {
    std::uint32_t bits =
        (stored->attributes() & ~std::uint32_t{kXattrBits}) | want_bits;
    if (!directory) {
      bits = plan.read_only ? bits | kAttrReadOnly : bits & ~kAttrReadOnly;
    }
    value = stored->With(bits);
  } else if (want_bits != (current & kXattrBits)) {
    value = FormatDosAttrib(want_bits | (plan.read_only ? kAttrReadOnly : 0));
  }
  if (value && value != dos_attrib) plan.dos_attrib = std::move(value);
  return plan;
}

}  // namespace tev::dos
