// Which of the languages printers name are PCL, and the warning for a
// printer whose lists leave it out.
#include "platform/ports/printer_languages.h"

#include <gtest/gtest.h>

namespace tev {
namespace {

// Printers name their languages in a device ID, in IPP attributes or in a DNS-SD advert, and these
// tests fix when such lists lead to a warning. Single names and MIME types are judged first, then
// whole PrinterLanguages values through NoPclWarning, and last the raw pdl value through
// PdlWarning. No value means no warning. The full sentences are compared, so a change of wording
// in the code must be repeated here.
TEST(PrinterLanguages, PclIsItsLevelsThreeToFiveNotPclXlOrPclm) {
  const struct {
    const char* language;
    bool pcl;
  } cases[] = {
      {"PCL", true},         {"pcl", true},     {"PCL3", true},
      {"PCL3GUI", true},     {"PCL5", true},    {"PCL5c", true},
      {"PCL5E", true},       {"PCL 5e", true},  {"HP-PCL", true},
      {"PCLXL", false},      {"PCL XL", false}, {"PCL6", false},
      {"PCLm", false},       {"PCL10", false},  {"PJL", false},
      {"POSTSCRIPT", false}, {"HPGL2", false},  {"", false},
  };
  // Case, a space before the level and an HP- prefix make no difference, but what follows PCL
  // does: "PCL 5e" passes, while "PCL XL", "PCL6" and "PCL10" do not.
  for (const auto& c : cases) {
    EXPECT_EQ(IsPclLanguage(c.language), c.pcl) << c.language;
  }
  EXPECT_TRUE(IsPclMimeType("application/vnd.hp-PCL"));
  // Outer spaces and case are ignored.
  EXPECT_TRUE(IsPclMimeType(" Application/VND.HP-pcl "));
  // The whole type has to match; a longer name with the same beginning is another language.
  EXPECT_FALSE(IsPclMimeType("application/vnd.hp-PCLXL"));
  EXPECT_FALSE(IsPclMimeType("application/PCLm"));
  // Items are trimmed and empty ones dropped, so the doubled and the trailing comma add nothing to
  // the list.
  EXPECT_EQ(MimeTypeList(" application/pdf,, image/urf ,"),
            (std::vector<std::string>{"application/pdf", "image/urf"}));
}

TEST(PrinterLanguages, WarnsOnlyWhenALanguageIsNamedAndPclIsNot) {
  const DeviceId postscript{"Acme", "Laser 5", {{"POSTSCRIPT", "PDF"}}};
  // PCL stands second of three, so a check of the first name alone would fail the cases that use
  // this ID.
  const DeviceId pcl{"HP", "HP DeskJet 930C", {{"MLC", "PCL", "PJL"}}};
  // A device ID without a command set is no evidence against PCL.
  const DeviceId silent{"HP", "X", std::nullopt};
  const DeviceId empty{"", "", {{}}};
  const std::string tail =
      " but not PCL, so it may print nothing; the bytes are sent all the same";
  const struct {
    const char* what;
    PrinterLanguages printer;
    std::optional<std::string> warning;
  } cases[] = {
      {"device ID without PCL, named with its maker",
       {postscript, {}, ""},
       "the printer (Acme Laser 5) names POSTSCRIPT, PDF in its device ID" +
           tail},
      {"device ID with PCL", {pcl, {}, ""}, std::nullopt},
      {"no command set, no formats", {silent, {}, ""}, std::nullopt},
      {"an empty command set names nothing", {empty, {}, ""}, std::nullopt},
      {"formats without PCL; the model names its maker",
       {DeviceId{"HP", "HP Photo", std::nullopt},
        {"application/pdf", "application/octet-stream", "image/urf"},
        "IPP attributes"},
       "the printer (HP Photo) names application/pdf, image/urf in its IPP "
       "attributes" +
           tail},
      {"PCL among the formats outweighs a device ID without it",
       {postscript, {"application/vnd.hp-PCL"}, "IPP attributes"},
       std::nullopt},
      {"PCL in the device ID outweighs formats without it",
       {pcl, {"application/pdf"}, "IPP attributes"},
       std::nullopt},
      {"octet-stream alone names no language",
       {std::nullopt, {"application/octet-stream"}, "DNS-SD advert"},
       std::nullopt},
  };
  // Comparing optionals checks both at once: that a warning is or is not given, and its exact
  // text.
  for (const auto& c : cases) {
    EXPECT_EQ(NoPclWarning(c.printer), c.warning) << c.what;
  }
}

// The advert's pdl value, as the DNS-SD port passes it.
TEST(PrinterLanguages, PdlValueIsJudgedAsItsMimeTypes) {
  // One PCL type anywhere in the list is enough to keep the warning away.
  EXPECT_EQ(PdlWarning("application/postscript,application/vnd.hp-PCL"),
            std::nullopt);
  EXPECT_EQ(PdlWarning(""), std::nullopt);
  // The pdl value carries no maker or model, so the sentence has no name in parentheses.
  EXPECT_EQ(PdlWarning("application/pdf, image/urf"),
            "the printer names application/pdf, image/urf in its DNS-SD "
            "advert but not PCL, so it may print nothing; the bytes are sent "
            "all the same");
}

TEST(PrinterLanguages, PrintersWordsAreMadeSafeForATerminal) {
  // ESC and BEL could start and end a terminal command, such as setting the window title. They
  // stand both in the maker and in a language name, since each is printed; the empty model must
  // leave no trailing space.
  const DeviceId id{"Evil\x1b]0;x\a", "", {{"ESCPL2", "BDC\x1b[2J"}}};
  EXPECT_EQ(NoPclWarning({id, {}, ""}),
            "the printer (Evil?]0;x?) names ESCPL2, BDC?[2J in its device ID "
            "but not PCL, so it may print nothing; the bytes are sent all the "
            "same");
}

}  // namespace
}  // namespace tev
