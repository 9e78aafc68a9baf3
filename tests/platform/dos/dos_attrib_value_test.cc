// user.DOSATTRIB values in every form: literal values of each binary
// version and of the text form, read and rewritten, with python3-samba's
// decoder as the reference for what Samba makes of them.
#include "platform/dos/dos_attrib_value.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/run_process.h"

namespace tev::dos {
namespace {

using namespace std::string_literals;

// Values as Samba's own encoder writes them (creation time 01DD98FA5D28EBBCh
// in each, a changed time one higher, a written time two higher, the
// version-4 time three higher).
const std::string kVersion1 =
    "0x26\0\0\x01\0\x01\0\0\0"
    "\x26\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
    "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"s;
const std::string kVersion2 =
    "0x26\0\0\x02\0\x02\0\0\0"
    "\0\0\0\0\x26\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
    "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"
    "\xbe\xeb\x28\x5d\xfa\x98\xdd\x01"
    "a.txt\0"s;
const std::string kVersion3 =
    "0x26\0\0\x03\0\x03\0\0\0"
    "\x11\0\0\0\x26\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
    "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"s;
const std::string kVersion4 =
    "\0\0\x04\0\x04\0\0\0"
    "\x51\0\0\0\x26\0\0\0\xbf\xeb\x28\x5d\xfa\x98\xdd\x01"
    "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01"s;
const std::string kVersion5 =
    "\0\0\x05\0\x05\0\0\0"
    "\x11\0\0\0\x26\0\0\0\xbc\xeb\x28\x5d\xfa\x98\xdd\x01"s;

TEST(DosAttribValue, ReadsEveryForm) {
  const struct {
    std::string raw;
    int version;
    std::uint32_t attributes;
  } cases[] = {
      {kVersion1, 1, 0x26},
      {kVersion2, 2, 0x26},
      {kVersion3, 3, 0x26},
      {kVersion4, 4, 0x26},
      {kVersion5, 5, 0x26},
      // Samba 4.17 on a hidden, system, read-only file.
      {"\0\0\x05\0\x05\0\0\0\x11\0\0\0\x07\0\0\0\x01\x02\x03\x04\x05\x06\x07\x08"s,
       5, 0x07},
      // The field counts, not the string before it.
      {"0x20\0\0\x05\0\x05\0\0\0\x11\0\0\0\x06\0\0\0\0\0\0\0\0\0\0\0"s, 5,
       0x06},
      {"0x26", 0, 0x26},     // Wine: text without a NUL
      {"0x26\0"s, 0, 0x26},  // older Samba: text with one
      {"0X6", 0, 0x06},
      {"0xFFFFFFFF", 0, 0xFFFFFFFF},
      {"0x20\0\x03\x00\x01\x02xyz"s, 0, 0x20},  // no known version behind
      // A binary value cut short (here the name's NUL) is read by its string.
      {kVersion2.substr(0, 69), 0, 0x26},
  };
  for (const auto& c : cases) {
    const std::optional<DosAttribValue> value = DosAttribValue::Parse(c.raw);
    ASSERT_TRUE(value.has_value()) << ::testing::PrintToString(c.raw);
    EXPECT_EQ(value->version(), c.version) << ::testing::PrintToString(c.raw);
    EXPECT_EQ(value->attributes(), c.attributes)
        << ::testing::PrintToString(c.raw);
  }
}

TEST(DosAttribValue, RefusesWhatIsNoForm) {
  for (const std::string& raw : {
           ""s,
           "22"s,
           "0x"s,
           "0x\0"s,
           "0xzz"s,
           "0x123456789"s,
           kVersion5.substr(0, 23),  // the creation time cut short
           "\0\0\x06\0\x06\0\0\0\x11\0\0\0\x26\0\0\0\0\0\0\0\0\0\0\0"s,
           "\0\0\x05\0\x04\0\0\0\x11\0\0\0\x26\0\0\0\0\0\0\0\0\0\0\0"s,
       }) {
    EXPECT_FALSE(DosAttribValue::Parse(raw).has_value())
        << ::testing::PrintToString(raw);
  }
}

// The rewritten values, each against the bytes it must have.
struct Rewrite {
  std::string raw;
  std::uint32_t attributes;
  std::string expected;
};

std::vector<Rewrite> Rewrites() {
  std::string v2_same_length = kVersion2;
  v2_same_length.replace(0, 4, "0x20");
  v2_same_length[16] = '\x20';
  std::string v4 = kVersion4;
  v4[12] = '\x21';
  std::string v5 = kVersion5;
  v5[12] = '\x27';
  return {
      // Only the attribute changes; the creation time and all else stay.
      {kVersion5, 0x27, v5},
      {kVersion4, 0x21, v4},
      // A hex string of the same length is rewritten in place.
      {kVersion2, 0x20, v2_same_length},
      // A shorter one moves the version and the fields to new alignments.
      {kVersion1, 0x07,
       "0x7\0\x01\0\x01\0"
       "\x07\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
       "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"s},
      {kVersion3, 0x06,
       "0x6\0\x03\0\x03\0"
       "\x11\0\0\0\x06\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
       "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"s},
      // And a longer one back.
      {"0x6\0\x03\0\x03\0"
       "\x11\0\0\0\x06\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
       "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"s,
       0x27,
       "0x27\0\0\x03\0\x03\0\0\0"
       "\x11\0\0\0\x27\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\x10\0\0\0\0\0\0"
       "\xbc\xeb\x28\x5d\xfa\x98\xdd\x01\xbd\xeb\x28\x5d\xfa\x98\xdd\x01"s},
      // Text stays text, with its prefix and its NUL.
      {"0x26", 0x27, "0x27"},
      {"0X26\0"s, 0x7, "0X7\0"s},
      {"0x20\0\x03\x00\x01\x02xyz"s, 0x21, "0x21\0"s},
  };
}

TEST(DosAttribValue, ChangesOnlyTheAttribute) {
  for (const Rewrite& c : Rewrites()) {
    const std::optional<DosAttribValue> value = DosAttribValue::Parse(c.raw);
    ASSERT_TRUE(value.has_value()) << ::testing::PrintToString(c.raw);
    EXPECT_EQ(value->With(c.attributes), c.expected)
        << ::testing::PrintToString(c.raw);
  }
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

// Samba's decoder on the values above and on what this layer made of them:
// the same version and attribute as here, and the creation time kept.
TEST(DosAttribValue, SambaDecodesTheValuesAlike) {
  static constexpr char kDecode[] = R"(
import sys
from samba.ndr import ndr_unpack
from samba.dcerpc import xattr
for arg in sys.argv[1:]:
    value = ndr_unpack(xattr.DOSATTRIB, bytes.fromhex(arg))
    info = value.info
    created = getattr(info, 'create_time', 0)
    print(value.version, info.attrib, created)
)";
  std::vector<std::string> args = {"-c", kDecode};
  std::vector<std::string> expected;
  std::ostringstream lines;
  for (const Rewrite& c : Rewrites()) {
    const std::optional<DosAttribValue> value = DosAttribValue::Parse(c.raw);
    ASSERT_TRUE(value.has_value());
    // Samba's decoder refuses text with data behind its NUL.
    if (value->version() == 0 && c.raw.find('\0') + 1 < c.raw.size()) continue;
    const std::uint32_t created = value->version() == 0 ? 0 : 1;
    for (const auto& [raw, attributes] :
         {std::pair{c.raw, value->attributes()},
          std::pair{value->With(c.attributes), c.attributes}}) {
      args.push_back(Hex(raw));
      lines << (value->version() == 0 ? 0xFFFF : value->version()) << ' '
            << attributes << ' ' << (created != 0 ? "134431764963191740" : "0")
            << '\n';
    }
  }
  const testing::ProcessResult result =
      testing::RunProcess("/usr/bin/python3", args);
  ASSERT_EQ(result.status, 0)
      << "python3-samba (installed by scripts/install-deps) must decode: "
      << result.err;
  EXPECT_EQ(result.out, lines.str());
}

}  // namespace
}  // namespace tev::dos
