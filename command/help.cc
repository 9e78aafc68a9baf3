// The help screen, laid out from the switch table, and the version line.
#include "command/help.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "command/banner.h"
#include "command/end_program.h"
#include "command/switch_table.h"
#include "platform/console/console.h"

namespace tev {
namespace {

static_assert(kProgramTitle == "TEV v" TEV_VERSION,
              "the banner's title names another version than the project");

// The usage lines stop short of the 80th column, where a console wraps.
constexpr std::size_t kUsageWidth = 79;
// Each switch's line gives its text from this column on (counted from 0).
constexpr std::size_t kHelpTextColumn = 12;

// The rows in the order the help screen shows them.
std::vector<const SwitchRow*> RowsInHelpOrder() {
  std::vector<const SwitchRow*> rows;
  for (const SwitchRow& row : SwitchTable()) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(),
            [](const SwitchRow* a, const SwitchRow* b) {
              return a->help_position < b->help_position;
            });
  return rows;
}

// "TEV [/PORT:...] [/CPI:...] ...", filled up to kUsageWidth; the lines
// after the first are indented by four blanks.
void AppendUsageLines(const std::vector<const SwitchRow*>& rows,
                      std::vector<std::string>& lines) {
  std::string line = "TEV";
  for (const SwitchRow* row : rows) {
    std::string item = "[";
    item.append(row->text);
    if (!row->usage_values.empty()) item.append(":").append(row->usage_values);
    item.append("]");
    if (line.size() + 1 + item.size() > kUsageWidth) {
      lines.push_back(line);
      line = "   ";
    }
    line.append(" ").append(item);
  }
  lines.push_back(line);
}

// Everything after the banner line.
std::vector<std::string> HelpLines() {
  const std::vector<const SwitchRow*> rows = RowsInHelpOrder();
  std::vector<std::string> lines = {"", "Changes DeskJet printing options.",
                                    ""};
  AppendUsageLines(rows, lines);
  lines.emplace_back();
  for (const SwitchRow* row : rows) {
    std::string line(row->help_label);
    line.resize(std::max(kHelpTextColumn, line.size() + 1), ' ');
    line.append(row->help_text);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void ShowHelp() {
  const std::string banner = BannerLine();
  const std::vector<std::string> lines = HelpLines();
  std::vector<std::string_view> screen = {banner};
  screen.insert(screen.end(), lines.begin(), lines.end());
  PrintLines(screen);
  EndProgram();
}

void ShowVersion() {
  PrintLine({BannerLine()});
  EndProgram();
}

}  // namespace tev
