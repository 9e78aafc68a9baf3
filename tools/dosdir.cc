// dosdir [PATTERN]: lists the entries that match a DOS pattern, one a line:
// name, size, date and time, attribute byte; a pattern that names a
// directory lists it. Exit 0 when something matched, 1 when nothing did,
// DOS's code when the search could not be made.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/error.h"
#include "platform/standard_files.h"
#include "tools/support/tool_messages.h"
#include "utility/file_search.h"

namespace {

constexpr tev::tools::ToolHelp kHelp = {
    "dosdir", "dosdir [PATTERN]",
    "Lists the entries that match a DOS pattern, one a line: the 8.3 name,\n"
    "the size, the date and time, and the attribute byte.\n",
    "  PATTERN    a DOS path whose last name may hold * and ?; one that\n"
    "             names a directory lists it (default: *.*)\n"};

// DOS's codes for a search that found nothing; any other failure means the
// search could not be made (a directory or drive that does not exist).
constexpr int kDosFileNotFound = 0x02;
constexpr int kDosNoMoreFiles = 0x12;

// The code of DOS's last failed call (function 59h, get extended error).
int LastDosError() {
  tev::dos::Registers registers;
  registers.ax = 0x5900;
  registers.bx = 0;
  tev::dos::CallInterrupt(tev::dos::kDosInterrupt, registers, registers);
  return registers.ax;
}

constexpr std::uint16_t kAttrDirectory = 0x10;

// True when `name` is an existing directory (function 4300h, get file
// attributes, gives its directory bit).
bool NamesDirectory(const std::string& name) {
  const tev::dos::ScratchBlock text(name, 1);
  tev::dos::RegistersLong registers;
  registers.ax = 0x4300;
  registers.ds = text.pointer().segment;
  registers.dx = text.pointer().offset;
  tev::dos::CallInterrupt(tev::dos::kDosInterrupt, registers, registers);
  return !tev::dos::Carry(registers) && (registers.cx & kAttrDirectory) != 0;
}

// What to search for, as DOS's DIR reads its argument: every entry of the
// current directory without one, and every entry of a directory that the
// argument names (a bare drive, a path that ends with a separator, or the
// name of a directory: "SUB" is "SUB\*.*").
std::string SearchPattern(int argc, char** argv) {
  if (argc < 2) return "*.*";
  std::string pattern = argv[1];
  if (pattern.empty()) return pattern;
  const char last = pattern.back();
  if (last == '\\' || last == '/' || (pattern.size() == 2 && last == ':')) {
    return pattern + "*.*";
  }
  if (pattern.find_first_of("*?") == std::string::npos &&
      NamesDirectory(pattern)) {
    return pattern + "\\*.*";
  }
  return pattern;
}

// Writes `value` as `width` digits at `out`, with leading zeros, or with
// leading blanks when `blanks`; the digits it needs beyond `width` come
// first.
char* PutNumber(char* out, unsigned long value, int width, bool blanks) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int pad = width - count; pad > 0; --pad) *out++ = blanks ? ' ' : '0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// One line: the name left-aligned in twelve columns, the size in ten, the
// date and time, the attribute byte in hex. Made by hand, not by printf,
// as a listing of a million entries spends more on formatting than on
// anything else of its own.
void PrintEntry(const tev::FileEntry& entry) {
  char line[128];
  char* out = line;
  const std::string& name = entry.EntryName;
  const std::size_t shown = std::min<std::size_t>(name.size(), 64);
  out = std::copy(name.data(), name.data() + shown, out);
  for (std::size_t pad = shown; pad < 12; ++pad) *out++ = ' ';
  *out++ = ' ';
  // The size is the find data's 32 bits, shown unsigned, so a file of 2 GiB
  // and more keeps a size of ten digits at most instead of going negative.
  out = PutNumber(out, static_cast<std::uint32_t>(entry.EntrySize), 10, true);
  *out++ = ' ';
  out = PutNumber(out, static_cast<unsigned>(entry.EntryYear), 4, false);
  *out++ = '-';
  out = PutNumber(out, static_cast<unsigned>(entry.EntryMonth), 2, false);
  *out++ = '-';
  out = PutNumber(out, static_cast<unsigned>(entry.EntryDay), 2, false);
  *out++ = ' ';
  out = PutNumber(out, static_cast<unsigned>(entry.EntryHour), 2, false);
  *out++ = ':';
  out = PutNumber(out, static_cast<unsigned>(entry.EntryMinute), 2, false);
  *out++ = ':';
  out = PutNumber(out, static_cast<unsigned>(entry.EntryTwoSecs * 2), 2, false);
  *out++ = ' ';
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned attributes = static_cast<unsigned>(entry.EntryAttr & 0xFF);
  *out++ = kHex[attributes >> 4];
  *out++ = kHex[attributes & 0x0F];
  *out++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(out - line), stdout);
}

// "dosdir: PATTERN: DOS error 3: Path not found", or "error" without "DOS"
// for a code the library raised; returns the code as the exit status.
int Fail(const char* pattern, std::string_view kind, int code,
         std::string_view text) {
  std::fprintf(stderr, "dosdir: %s: %.*s %d: %.*s\n",
               tev::tools::ShownOnError(pattern).c_str(),
               static_cast<int>(kind.size()), kind.data(), code,
               static_cast<int>(text.size()), text.data());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  tev::OpenMissingStandardFiles();
  if (const auto status = tev::tools::AnswerOrRefuse(kHelp, argc, argv, 0, 1)) {
    return *status;
  }
  // The pattern as the user typed it, for the messages; an empty one is
  // shown as its quotes.
  const char* typed = argc < 2 ? "*.*" : argv[1][0] == '\0' ? "\"\"" : argv[1];
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  try {
    std::string record;
    std::int16_t status = 0;
    bool found = false;
    tev::FindFirstEntry(SearchPattern(argc, argv), record, status);
    if (status != 0) {
      const int code = LastDosError();
      if (code != kDosFileNotFound && code != kDosNoMoreFiles) {
        return Fail(typed, "DOS error", code, tev::tools::DosErrorText(code));
      }
    }
    while (status == 0) {
      tev::FileEntry entry;
      tev::DecodeFindRecord(record, entry);
      PrintEntry(entry);
      found = true;
      tev::FindNextEntry(record, status);
    }
    return std::fflush(stdout) == 0 && found ? 0 : 1;
  } catch (const tev::Error& error) {
    std::fflush(stdout);
    return Fail(typed, "error", error.code(),
                tev::SystemErrorMessage(error.code()));
  }
}
