// A program outside the tree, built against the installed utility library:
// it parses its command line with ParseCommandLine (one switch, /NAME, and
// parameters) and prints the DOS version and what it found.
#include <tev/utility.h>

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  tev::SetCommandTail(tev::CommandTailFromArguments(argc, argv));
  std::printf("DOS %.2f\n", static_cast<double>(tev::GetDosVersion()));

  tev::BoundedList<std::string> valid(1);
  valid.At(1) = "/NAME";
  tev::BoundedList<tev::SwitchEntry> switches(4);
  tev::BoundedList<std::string> params(4);
  tev::BoundedList<std::string> keywords(1);
  const std::int16_t valid_count = 1;
  std::int16_t switch_count = 0;
  std::int16_t param_count = 0;
  std::int16_t keyword_count = -1;
  try {
    tev::ParseCommandLine(valid_count, valid, switch_count, switches,
                          param_count, params, keyword_count, keywords, "");
  } catch (const tev::Error& error) {
    std::printf("error %d: %s\n", error.code(), tev::ErrorDetail().c_str());
    return 1;
  }
  for (int i = 1; i <= switch_count; ++i) {
    const tev::SwitchEntry& entry = switches.At(i);
    std::printf("switch %.*s = %.*s\n",
                static_cast<int>(entry.SwitchName.Trimmed().size()),
                entry.SwitchName.Trimmed().data(),
                static_cast<int>(entry.SwitchValue.Trimmed().size()),
                entry.SwitchValue.Trimmed().data());
  }
  for (int i = 1; i <= param_count; ++i) {
    std::printf("param %s\n", params.At(i).c_str());
  }
  return 0;
}
