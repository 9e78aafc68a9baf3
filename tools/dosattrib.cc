// dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE: shows a file's read-only,
// hidden, system and archive flags, or changes them. Exit 0, or DOS's error
// code.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/standard_files.h"
#include "platform/terminal_text.h"
#include "tools/support/tool_messages.h"
#include "utility/file_attrs.h"

namespace {

constexpr tev::tools::ToolHelp kHelp = {
    "dosattrib", "dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE",
    "Shows a file's DOS attributes (read-only, hidden, system, archive), or\n"
    "sets (+) and clears (-) the ones named.\n",
    "  +R -R      set or clear read-only (the letters in either case)\n"
    "  +H -H      set or clear hidden\n"
    "  +S -S      set or clear system\n"
    "  +A -A      set or clear archive\n"
    "  FILE       a DOS path; a file named like a flag is written .\\-R\n"};

// The field a flag argument names, or null.
std::int16_t* FlagField(tev::FileAttrs& attrs, char letter) {
  switch (letter) {
    case 'R':
    case 'r':
      return &attrs.AttrReadOnly;
    case 'H':
    case 'h':
      return &attrs.AttrHidden;
    case 'S':
    case 's':
      return &attrs.AttrSystem;
    case 'A':
    case 'a':
      return &attrs.AttrArchive;
    default:
      return nullptr;
  }
}

// A flag argument: + or -, then one of the four letters.
bool IsFlag(const std::string& text) {
  tev::FileAttrs probe;
  return text.size() == 2 && (text[0] == '+' || text[0] == '-') &&
         FlagField(probe, text[1]) != nullptr;
}

int Fail(const std::string& file, std::int16_t code) {
  const std::string_view text = tev::tools::DosErrorText(code);
  std::fprintf(stderr, "dosattrib: %s: DOS error %d: %.*s\n",
               tev::TextForDescriptor(tev::kStandardErrorStream, file).c_str(),
               code, static_cast<int>(text.size()), text.data());
  return code;
}

// An argument before the file that is not a flag: it is named, then the
// usage line follows.
int NotAFlag(const char* argument) {
  std::fprintf(stderr,
               "dosattrib: %s: not a flag; the flags are +R -R +H -H +S -S "
               "+A -A\n",
               tev::tools::ShownOnError(argument).c_str());
  return tev::tools::Usage(kHelp);
}

}  // namespace

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  if (const auto status = tev::tools::AnswerHelpOrVersion(kHelp, argc, argv)) {
    return *status;
  }
  if (argc < 2) return tev::tools::Usage(kHelp);
  const std::string file = argv[argc - 1];
  // A flag in the place of the file is a file left out (dosattrib +R); a
  // file named like a flag is reached through its directory, as .\-R.
  if (IsFlag(file)) return tev::tools::Usage(kHelp);
  // Check every flag before touching the file.
  for (int i = 1; i < argc - 1; ++i) {
    if (!IsFlag(argv[i])) return NotAFlag(argv[i]);
  }

  tev::FileAttrs attrs;
  tev::GetFileAttrs(file, attrs);
  if (attrs.AttrError != 0) return Fail(file, attrs.AttrError);
  if (argc == 2) {
    std::printf(
        "%c%c%c%c %s\n", attrs.AttrReadOnly ? 'R' : '-',
        attrs.AttrHidden ? 'H' : '-', attrs.AttrSystem ? 'S' : '-',
        attrs.AttrArchive ? 'A' : '-',
        tev::TextForDescriptor(tev::kStandardOutputStream, file).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (int i = 1; i < argc - 1; ++i) {
    *FlagField(attrs, argv[i][1]) = argv[i][0] == '+' ? 1 : 0;
  }
  tev::SetFileAttrs(file, attrs);
  if (attrs.AttrError != 0) return Fail(file, attrs.AttrError);
  return 0;
}
