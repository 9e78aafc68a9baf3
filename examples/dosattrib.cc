// dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE: shows a file's read-only,
// hidden, system and archive flags, or changes them. Exit 0, or DOS's error
// code.
#include <cstdint>
#include <cstdio>
#include <string>

#include "utility/file_attrs.h"

namespace {

constexpr int kUsageStatus = 1;

int Usage() {
  std::fprintf(stderr, "usage: dosattrib [+R|-R|+H|-H|+S|-S|+A|-A ...] FILE\n");
  return kUsageStatus;
}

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

int Fail(const std::string& file, std::int16_t code) {
  std::fprintf(stderr, "dosattrib: %s: DOS error %d\n", file.c_str(), code);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string file = argv[argc - 1];
  // Check every flag before touching the file.
  tev::FileAttrs probe;
  for (int i = 1; i < argc - 1; ++i) {
    const std::string flag = argv[i];
    if (flag.size() != 2 || (flag[0] != '+' && flag[0] != '-') ||
        FlagField(probe, flag[1]) == nullptr) {
      return Usage();
    }
  }

  tev::FileAttrs attrs;
  tev::GetFileAttrs(file, attrs);
  if (attrs.AttrError != 0) return Fail(file, attrs.AttrError);
  if (argc == 2) {
    std::printf("%c%c%c%c %s\n", attrs.AttrReadOnly ? 'R' : '-',
                attrs.AttrHidden ? 'H' : '-', attrs.AttrSystem ? 'S' : '-',
                attrs.AttrArchive ? 'A' : '-', file.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (int i = 1; i < argc - 1; ++i) {
    *FlagField(attrs, argv[i][1]) = argv[i][0] == '+' ? 1 : 0;
  }
  tev::SetFileAttrs(file, attrs);
  if (attrs.AttrError != 0) return Fail(file, attrs.AttrError);
  return 0;
}
