// dosdir PATTERN: lists the entries that match a DOS pattern, one a line:
// name, size, date and time, attribute byte. Exit 0 when something matched,
// 1 when nothing did.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "utility/file_search.h"

namespace {

void PrintEntry(const tev::FileEntry& entry) {
  // The size is the find data's 32 bits, shown unsigned, so a file of 2 GiB
  // and more keeps a size of ten digits at most instead of going negative.
  std::printf(
      "%-12s %10lu %04d-%02d-%02d %02d:%02d:%02d %02X\n",
      entry.EntryName.c_str(),
      static_cast<unsigned long>(static_cast<std::uint32_t>(entry.EntrySize)),
      entry.EntryYear, entry.EntryMonth, entry.EntryDay, entry.EntryHour,
      entry.EntryMinute, entry.EntryTwoSecs * 2,
      static_cast<unsigned>(entry.EntryAttr & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: dosdir [PATTERN]\n");
    return 1;
  }
  // Without a pattern, as DOS's DIR: every entry of the current directory.
  const std::string pattern = argc == 2 ? argv[1] : "*.*";
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  try {
    std::string record;
    std::int16_t status = 0;
    bool found = false;
    tev::FindFirstEntry(pattern, record, status);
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
    std::fprintf(stderr, "dosdir: error %d\n", error.code());
    return error.code();
  }
}
