// The option interpreter: judges the parsed switches, prints the banner and
// sends the printer one command line per requested setting.
#ifndef TEV_COMMAND_OPTIONS_H_
#define TEV_COMMAND_OPTIONS_H_

#include <cstdint>

#include "utility/bounded_list.h"
#include "utility/switch_parser.h"

namespace tev {

// The file number the printer port is opened under.
inline constexpr int kPortFileNumber = 1;

// Interprets entries 1 to SwitchCount, all before anything is printed or
// sent; "?" leaves through the help screen. Then prints the banner, opens
// the port, writes the commands in their fixed order and closes the port.
// Bad values raise 103, 104 or 105; the channel's errors pass through.
void ApplyOptions(const std::int16_t& SwitchCount,
                  const BoundedList<SwitchEntry>& SwitchList);

}  // namespace tev

#endif  // TEV_COMMAND_OPTIONS_H_
