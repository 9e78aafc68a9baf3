// IEEE 1284 device IDs in the shapes real printers give them.
#include "platform/ports/device_id.h"

#include <gtest/gtest.h>

namespace tev {
namespace {

using std::string_literals::operator""s;
using Languages = std::optional<std::vector<std::string>>;

// Feeds raw device IDs through DeviceIdText, which turns the driver's bytes into text, and then
// ParseDeviceId, which picks out manufacturer, model and command languages. The rows cover length
// bytes in either order or with wrong counts, stray NULs, long and short key names, and missing,
// empty or repeated fields. A second test gives ParseDeviceId plain text directly.
TEST(DeviceId, ReadsRealWorldShapes) {
  const struct {
    const char* shape;
    // The s suffix keeps embedded NULs: as a plain C string, a row starting with \x00 would be
    // empty.
    std::string raw;  // as the driver hands it over, length bytes first
    std::string manufacturer, model;
    // No value means that no command set was found; an empty list means that the field was there
    // but named nothing.
    Languages languages;
  } cases[] = {
      {"big-endian length counting its own two bytes",
       "\x00\x2a"
       "MFG:HP;MDL:DeskJet 930C;CMD:PCL,MLC,PJL;"s,
       "HP", "DeskJet 930C", Languages{{"PCL", "MLC", "PJL"}}},
      {"little-endian length",
       "\x30\x00"
       "MFG:Acme;CMD:POSTSCRIPT,PDF;CLS:PRINTER;MDL:X;"s,
       "Acme", "X", Languages{{"POSTSCRIPT", "PDF"}}},
      {"little-endian length, zeros after the text up to the buffer's end",
       "\x17\x00"
       "MFG:Acme;CMD:PDF,URF;"s +
           std::string(1000, '\0'),
       "Acme", "", Languages{{"PDF", "URF"}}},
      {"length beyond the data, in either order",
       "\xff\xff"
       "MFG:Zebra;CMD:ZPL;"s,
       "Zebra", "", Languages{{"ZPL"}}},
      {"length shorter than the data: the rest is not the ID",
       "\x00\x0f"
       "MFG:HP;MDL:A;CMD:PCL;\0\0MFG:junk"s,
       "HP", "A", std::nullopt},
      {"count without the two length bytes, last field cut",
       "\x00\x23"
       "MFG:Canon;MDL:iP;CMD:BJL,BJRaster3;"s,
       "Canon", "iP", Languages{{"BJL", "BJRaster3"}}},
      {"NUL before a field, long key names, blanks around values",
       "\x00\x3c"
       "MANUFACTURER:EPSON;\0COMMAND SET:ESCPL2,BDC ;MODEL:ET-2750;"s,
       "EPSON", "ET-2750", Languages{{"ESCPL2", "BDC"}}},
      {"NUL inside a value",
       "\x00\x16"
       "MFG:HP;CMD:PC\0L,PJL;"s,
       "HP", "", Languages{{"PCL", "PJL"}}},
      {"keys in any case with blanks, last semicolon missing",
       "\x00\x23"
       "mfg : Brother; cmd : PCL5E, PJL ,"s,
       "Brother", "", Languages{{"PCL5E", "PJL"}}},
      {"no command set",
       "\x00\x0f"
       "MFG:HP;MDL:X;"s,
       "HP", "X", std::nullopt},
      {"empty command set",
       "\x00\x0d"
       "MFG:HP;CMD:"s,
       "HP", "", Languages{std::vector<std::string>{}}},
      {"the first of a repeated field counts",
       "\x00\x20"
       "CMD:PCL;MDL:A;CMD:PDF;MODEL:B;"s,
       "", "A", Languages{{"PCL"}}},
      {"nothing but length bytes", "\x00\x02"s, "", "", std::nullopt},
      {"less than the length bytes", "\x00"s, "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    // The length decides where the text ends. In the row with 0x000f, 15 counts the two length
    // bytes and the 13 characters "MFG:HP;MDL:A;", so CMD:PCL lies outside and no languages are
    // found. The bytes 30 00 would be 12,288 in big-endian order, far beyond the data, but 48 in
    // little-endian order, which is exactly the 46 characters and the two length bytes.
    const DeviceId id = ParseDeviceId(DeviceIdText(c.raw));
    EXPECT_EQ(id.manufacturer, c.manufacturer);
    EXPECT_EQ(id.model, c.model);
    EXPECT_EQ(id.languages, c.languages);
  }
}

// IPP's printer-device-id is the text alone, without length bytes.
TEST(DeviceId, ParsesTheTextWithoutLengthBytes) {
  const DeviceId id =
      ParseDeviceId("MFG:Example;MDL:Printer;CMD:PDF,PWGRaster;");
  EXPECT_EQ(id.manufacturer, "Example");
  EXPECT_EQ(id.model, "Printer");
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(id.languages, (Languages{{"PDF", "PWGRaster"}}));
}

}  // namespace
}  // namespace tev
