// The plan of an attribute change: the mode and user.DOSATTRIB value that
// an object ends with, from the ones it has.
#include "platform/dos/attribute_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace tev::dos {
namespace {

using namespace std::string_literals;

// Runs a table of attribute changes through PlanAttributeChange and checks the three results of
// each plan: the mode, the value to store and the read-only flag. A row holds the object's present
// state, the attributes asked for and the umask, then the expected plan. No file is touched, so
// the umask is an argument and not the process's own.
TEST(AttributePlan, ModeAndValueFromTheOldOnes) {
  const std::optional<std::string> none;
  const struct {
    const char* what;
    mode_t mode;
    std::optional<std::string> value;
    // The name counts because a leading dot already means hidden: .profile asked for 22h needs no
    // value, but asked for 20h it needs "0x20" to say otherwise.
    const char* name;
    std::uint8_t attributes;
    mode_t umask;
    // Permission bits without the file type. Making 0444 writable under umask 022 adds 0222 & ~022
    // = 0200, giving 0644; umask 002 adds 0220, giving 0664.
    mode_t new_mode;
    // Nothing here means that the plan has no value to write, not that a stored one goes: "0xa0"
    // asked for 20h stays as it is.
    std::optional<std::string> new_value;
    // True where a regular file is asked for 01h; a directory asked for it gets false.
    bool read_only;
  } cases[] = {
      {"read-only alone needs no value", S_IFREG | 0644, none, "f.txt", 0x21,
       022, 0444, none, true},
      {"hidden too makes one, with 01h", S_IFREG | 0644, none, "f.txt", 0x23,
       022, 0444, "0x23", true},
      {"writable again as the umask allows", S_IFREG | 0444, none, "f.txt",
       0x20, 022, 0644, none, false},
      {"a looser umask", S_IFREG | 0444, none, "f.txt", 0x20, 002, 0664, none,
       false},
      {"no umask: everyone's write bit back", S_IFREG | 0444, none, "f.txt",
       0x20, 000, 0666, none, false},
      {"read-only takes every write bit", S_IFREG | 0666, none, "f.txt", 0x21,
       022, 0444, none, true},
      {"the owner's write bit always", S_IFREG | 0400, none, "f.txt", 0x20, 077,
       0600, none, false},
      {"01h of a stored value cleared", S_IFREG | 0644, "0x21", "f.txt", 0x20,
       022, 0644, "0x20", false},
      {"01h of a stored value set", S_IFREG | 0644, "0x20", "f.txt", 0x21, 022,
       0444, "0x21", true},
      {"the text's prefix and NUL kept", S_IFREG | 0644, "0X22\0"s, "f.txt",
       0x02, 022, 0644, "0X2\0"s, false},
      {"another layer's bit kept: no change", S_IFREG | 0644, "0xa0", "f.txt",
       0x20, 022, 0644, none, false},
      {"a dot name is hidden without a value", S_IFREG | 0644, none, ".profile",
       0x22, 022, 0644, none, false},
      {"a dot name shown as not hidden", S_IFREG | 0644, none, ".profile", 0x20,
       022, 0644, "0x20", false},
      {"a directory is never read-only", S_IFDIR | 0755, none, "Dir", 0x01, 022,
       0755, none, false},
      {"a hidden directory", S_IFDIR | 0755, none, "Dir", 0x02, 022, 0755,
       "0x2", false},
      {"a directory keeps a stored 01h", S_IFDIR | 0755, "0x11", "Dir", 0x00,
       022, 0755, none, false},
      {"set-user-ID stays", S_IFREG | 04755, none, "prog", 0x21, 022, 04555,
       none, true},
      {"a value in no known form stays", S_IFREG | 0644, "junk", "f.txt", 0x21,
       022, 0444, none, true},
      {"and is replaced for hidden", S_IFREG | 0644, "junk", "f.txt", 0x22, 022,
       0644, "0x22", false},
  };
  for (const auto& c : cases) {
    const AttributePlan plan =
        PlanAttributeChange(c.mode, c.value, c.name, c.attributes, c.umask);
    EXPECT_EQ(plan.mode, c.new_mode) << c.what;
    EXPECT_EQ(plan.dos_attrib, c.new_value) << c.what;
    EXPECT_EQ(plan.read_only, c.read_only) << c.what;
  }
}

}  // namespace
}  // namespace tev::dos
