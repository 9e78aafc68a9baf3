// Feeds any bytes to the PCL decoder: it must never crash, its items must
// cover the input exactly, and the dump must be one LF-ended line per item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "examples/support/pcl_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<tev::PclItem> items = tev::ParsePcl(input);
  std::size_t next = 0;
  for (const tev::PclItem& item : items) {
    if (item.offset != next || item.length == 0 || item.meaning.empty()) {
      std::abort();
    }
    next += item.length;
  }
  if (next != size) std::abort();
  std::string dump = tev::DumpPcl(input);
  std::size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  if (lines != items.size() || (!dump.empty() && dump.back() != '\n')) {
    std::abort();
  }
  return 0;
}
