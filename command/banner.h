// The program's name and version and its notice line, as every screen shows
// them.
#ifndef TEV_COMMAND_BANNER_H_
#define TEV_COMMAND_BANNER_H_

#include <string>
#include <string_view>

namespace tev {

inline constexpr std::string_view kProgramTitle = "TEV v1.46";
inline constexpr std::string_view kNoticeLine =
    "Copyright (c) the TEV developers";

// The first line of the banner and of the help screen.
inline std::string BannerLine() {
  std::string line(kProgramTitle);
  line += " - ";
  line += kNoticeLine;
  return line;
}

// The first line of the error report, which joins with a single blank.
inline std::string ReportBannerLine() {
  std::string line(kProgramTitle);
  line += ' ';
  line += kNoticeLine;
  return line;
}

}  // namespace tev

#endif  // TEV_COMMAND_BANNER_H_
