// The languages printers name, in the shapes real printers give them.
#include "platform/ports/printer_languages.h"

#include <gtest/gtest.h>

namespace tev {
namespace {

using std::string_literals::operator""s;

TEST(DeviceId, ReadsTheCommandSetOfRealWorldShapes) {
  const struct {
    std::string raw;  // as the driver hands it over, length bytes first
    std::optional<std::vector<std::string>> languages;
  } cases[] = {
      // The standard's big-endian length, counting its own two bytes.
      {"\x00\x2a"
       "MFG:HP;MDL:DeskJet 930C;CMD:PCL,MLC,PJL;"s,
       {{"PCL", "MLC", "PJL"}}},
      // The length in the wrong byte order.
      {"\x2c\x00"
       "MFG:Acme;CMD:POSTSCRIPT,PDF;CLS:PRINTER;"s,
       {{"POSTSCRIPT", "PDF"}}},
      // A NUL before a field, long key names, blanks around them.
      {"\x00\x3b"
       "MANUFACTURER:EPSON;\0COMMAND SET:ESCPL2,BDC ;MODEL:ET-2750;"s,
       {{"ESCPL2", "BDC"}}},
      {"\x00\x20"
       "mfg:Brother; cmd : PCL5E, PJL ;"s,
       {{"PCL5E", "PJL"}}},
      // No command set at all, and a length that fits no order.
      {"\x00\x11MFG:HP;MDL:X;"s, std::nullopt},
      {"\xff\xff"
       "MFG:Zebra;CMD:ZPL;"s,
       {{"ZPL"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceIdLanguages(DeviceIdText(c.raw)), c.languages) << c.raw;
  }
}

TEST(DeviceId, PclInAnyOfItsNamesCounts) {
  EXPECT_TRUE(DeviceIdSpeaksPcl({"PJL", "PCL"}));
  EXPECT_TRUE(DeviceIdSpeaksPcl({"pcl3gui"}));
  EXPECT_TRUE(DeviceIdSpeaksPcl({"PCL5E"}));
  EXPECT_FALSE(DeviceIdSpeaksPcl({"POSTSCRIPT", "PJL", "ESCPL2"}));
  EXPECT_TRUE(MimeTypesSpeakPcl(
      MimeTypeList("application/pdf, application/vnd.hp-PCL")));
  EXPECT_FALSE(MimeTypesSpeakPcl(MimeTypeList("application/pdf,image/urf")));
  EXPECT_EQ(NoPclWarning("device ID", {"ESCPL2", "BDC\x1b[2J"}),
            "the printer's device ID names ESCPL2, BDC?[2J but not PCL; the "
            "bytes are sent all the same");
}

}  // namespace
}  // namespace tev
