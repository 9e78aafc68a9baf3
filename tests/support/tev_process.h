// Runs the built tev as a user would, with every port variable under the
// test's control, so that no run reaches a device of the machine by chance.
#ifndef TEV_TESTS_SUPPORT_TEV_PROCESS_H_
#define TEV_TESTS_SUPPORT_TEV_PROCESS_H_

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_process.h"

namespace tev::testing {

// The ports by their DOS names; TEV_<name> names each one's host path.
inline constexpr const char* kTevPorts[] = {"LPT1", "LPT2", "LPT3", "COM1",
                                            "COM2", "COM3", "COM4"};

// Every port variable removed, then `env` set; standard input is /dev/null.
ProcessOptions PortOptions(
    std::vector<std::pair<std::string, std::string>> env);

// Runs tev on `args` with every port variable pointing at the file of the
// port's name in `dir`, bounded by ten seconds.
ProcessResult RunTev(const TempDir& dir, const std::vector<std::string>& args);

// The ports whose files are in `dir`, in the order of kTevPorts.
std::vector<std::string> PortFilesIn(const TempDir& dir);

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_TEV_PROCESS_H_
