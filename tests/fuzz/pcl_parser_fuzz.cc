// Feeds any bytes to the PCL decoder: it must never crash, its items must
// cover the input exactly, and the dump must be one LF-ended line per item.
// The same bytes fed in small pieces, with the decoder's limits made small
// so that it waits, refills and streams data at every turn, must give the
// same dump as when they are fed whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/support/pcl_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Checks that the items cover the input in order and writes their dump.
class CheckedDump : public tev::PclSink {
 public:
  void Item(std::uint64_t offset, std::string_view bytes, tev::PclKind kind,
            std::string_view meaning) override {
    Check(offset == next && !bytes.empty() && !meaning.empty());
    next += bytes.size();
    writer.Item(offset, bytes, kind, meaning);
  }
  std::uint64_t next = 0;
  std::string dump;
  tev::PclDumpWriter writer{[this](std::string_view text) {
    dump += text;
    return true;
  }};
};

// The dump of `input` fed in pieces of 1 to 17 bytes that `seed` picks (or
// whole, when `seed` is 0), with the given limits.
std::string Dump(std::string_view input, unsigned seed,
                 const tev::PclLimits& limits) {
  CheckedDump checked;
  tev::PclDecoder decoder(checked, limits);
  std::size_t size = input.size();
  if (seed == 0) {
    decoder.Feed(input);
  } else {
    std::uint32_t state = seed;
    while (!input.empty()) {
      state = state * 1103515245u + 12345u;
      std::size_t piece = 1 + (state >> 16) % 17;
      if (piece > input.size()) piece = input.size();
      decoder.Feed(input.substr(0, piece));
      input.remove_prefix(piece);
    }
  }
  decoder.Finish();
  checked.writer.Flush();
  Check(checked.next == size);
  return checked.dump;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<tev::PclItem> items = tev::ParsePcl(input);
  std::size_t next = 0;
  for (const tev::PclItem& item : items) {
    Check(item.offset == next && item.length > 0 && !item.meaning.empty());
    next += item.length;
  }
  Check(next == size);
  std::string dump = tev::DumpPcl(input);
  std::size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  Check(lines == items.size() && (dump.empty() || dump.back() == '\n'));

  if (size < 2) return 0;
  tev::PclLimits small;
  small.max_value = 1 + data[0] % 8;
  small.data_hold = 1 + (data[0] >> 3) % 32;
  Check(Dump(input, 1 + data[1], small) == Dump(input, 0, small));
  return 0;
}
