// The PCL decoder. An escape is ESC and one character from 30h to 7Eh, or
// ESC, a parameterised character (21h to 2Fh), an optional group character
// (60h to 7Eh) and one or more value-and-parameter pairs: an optional sign,
// digits with an optional decimal point, and a parameter character that
// combines with the next pair when lower case (60h to 7Eh) and ends the
// escape when upper case (40h to 5Eh).
#include "examples/support/pcl_parser.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tev {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr long kAnyValue = LONG_MIN;

// Counts and values beyond this are all the same to the decoder: no input
// it can hold is that long.
constexpr std::uint64_t kValueCap = 1'000'000'000'000'000;

struct ControlName {
  unsigned char byte;
  const char* text;
};

constexpr ControlName kControls[] = {
    {0x00, "NUL - null"},
    {0x08, "BS - backspace"},
    {0x09, "HT - horizontal tab"},
    {0x0A, "LF - line feed"},
    {0x0C, "FF - form feed"},
    {0x0D, "CR - carriage return"},
    {0x0E, "SO - shift out, secondary font"},
    {0x0F, "SI - shift in, primary font"},
};

struct TwoCharacterName {
  char character;
  const char* text;
};

constexpr TwoCharacterName kTwoCharacterNames[] = {
    {'E', "printer reset"},
    {'z', "self test"},
    {'9', "clear horizontal margins"},
    {'=', "half line feed"},
    {'Y', "display functions on"},
    {'Z', "display functions off"},
};

// A parameterised command's name. `group` is 0 for commands without a group
// character, `parameter` is the upper-case form, `value` is kAnyValue for a
// name that fits every value; "#" in the text stands for the value.
struct CommandName {
  char parameterized;
  char group;
  char parameter;
  long value;
  const char* text;
};

constexpr CommandName kCommandNames[] = {
    {'&', 'l', 'O', 0, "portrait"},
    {'&', 'l', 'O', 1, "landscape"},
    {'&', 'l', 'O', 2, "reverse portrait"},
    {'&', 'l', 'O', 3, "reverse landscape"},
    {'&', 'l', 'O', kAnyValue, "orientation #"},
    {'&', 'l', 'H', 0, "eject page"},
    {'&', 'l', 'H', 1, "tray feed"},
    {'&', 'l', 'H', 2, "manual feed"},
    {'&', 'l', 'H', 3, "envelope feed"},
    {'&', 'l', 'H', kAnyValue, "paper source #"},
    {'&', 'l', 'A', 1, "page size executive"},
    {'&', 'l', 'A', 2, "page size letter"},
    {'&', 'l', 'A', 3, "page size legal"},
    {'&', 'l', 'A', 26, "page size A4"},
    {'&', 'l', 'A', 81, "page size Com-10 envelope"},
    {'&', 'l', 'A', 90, "page size DL envelope"},
    {'&', 'l', 'A', kAnyValue, "page size #"},
    {'&', 'l', 'C', kAnyValue, "vertical motion index #"},
    {'&', 'l', 'D', kAnyValue, "# lines per inch"},
    {'&', 'l', 'E', kAnyValue, "top margin # lines"},
    {'&', 'l', 'F', kAnyValue, "text length # lines"},
    {'&', 'l', 'L', 0, "perforation skip off"},
    {'&', 'l', 'L', 1, "perforation skip on"},
    {'&', 'l', 'M', kAnyValue, "media type #"},
    {'&', 'l', 'P', kAnyValue, "page length # lines"},
    {'&', 'l', 'S', 0, "simplex"},
    {'&', 'l', 'S', 1, "duplex, long edge"},
    {'&', 'l', 'S', 2, "duplex, short edge"},
    {'&', 'l', 'X', kAnyValue, "# copies"},
    {'&', 'a', 'C', kAnyValue, "move to column #"},
    {'&', 'a', 'R', kAnyValue, "move to row #"},
    {'&', 'a', 'H', kAnyValue, "move to # decipoints across"},
    {'&', 'a', 'V', kAnyValue, "move to # decipoints down"},
    {'&', 'a', 'L', kAnyValue, "left margin column #"},
    {'&', 'a', 'M', kAnyValue, "right margin column #"},
    {'&', 'a', 'P', kAnyValue, "print direction # degrees"},
    {'&', 'd', 'D', kAnyValue, "underline on"},
    {'&', 'd', '@', kAnyValue, "underline off"},
    {'&', 'f', 'S', 0, "push cursor position"},
    {'&', 'f', 'S', 1, "pop cursor position"},
    {'&', 'k', 'G', kAnyValue, "line termination #"},
    {'&', 'k', 'H', kAnyValue, "horizontal motion index #"},
    {'&', 'k', 'S', kAnyValue, "pitch mode #"},
    {'&', 's', 'C', 0, "end-of-line wrap on"},
    {'&', 's', 'C', 1, "end-of-line wrap off"},
    {'&', 'u', 'D', kAnyValue, "# units per inch"},
    {'(', 's', 'H', kAnyValue, "pitch # cpi"},
    {')', 's', 'H', kAnyValue, "secondary pitch # cpi"},
    {'(', 's', 'Q', 1, "draft"},
    {'(', 's', 'Q', 2, "letter quality"},
    {'(', 's', 'Q', kAnyValue, "print quality #"},
    {'(', 's', 'P', 0, "fixed spacing"},
    {'(', 's', 'P', 1, "proportional spacing"},
    {'(', 's', 'V', kAnyValue, "height # points"},
    {'(', 's', 'S', 0, "upright"},
    {'(', 's', 'S', 1, "italic"},
    {'(', 's', 'S', kAnyValue, "style #"},
    {'(', 's', 'B', 0, "medium stroke weight"},
    {'(', 's', 'B', 3, "bold"},
    {'(', 's', 'B', kAnyValue, "stroke weight #"},
    {'(', 's', 'T', kAnyValue, "typeface #"},
    {'(', 0, 'X', kAnyValue, "primary font #"},
    {')', 0, 'X', kAnyValue, "secondary font #"},
    {'(', 0, 'U', 0, "symbol set ASCII"},
    {'(', 0, 'U', 8, "symbol set Roman-8"},
    {'(', 0, 'U', 10, "symbol set PC-8"},
    {'(', 0, 'N', 0, "symbol set ISO Latin 1"},
    {'*', 'p', 'X', kAnyValue, "move to # dots across"},
    {'*', 'p', 'Y', kAnyValue, "move to # dots down"},
    {'*', 't', 'R', kAnyValue, "raster resolution # dpi"},
    {'*', 'r', 'A', kAnyValue, "start raster graphics"},
    {'*', 'r', 'B', kAnyValue, "end raster graphics"},
    {'*', 'r', 'C', kAnyValue, "end raster graphics"},
    {'*', 'r', 'S', kAnyValue, "raster width # pixels"},
    {'*', 'r', 'T', kAnyValue, "raster height # rows"},
    {'*', 'b', 'M', kAnyValue, "raster compression #"},
    {'*', 'b', 'Y', kAnyValue, "raster offset # rows"},
    {'*', 'c', 'A', kAnyValue, "rectangle width # dots"},
    {'*', 'c', 'B', kAnyValue, "rectangle height # dots"},
    {'*', 'c', 'D', kAnyValue, "font ID #"},
    {'*', 'c', 'F', kAnyValue, "font control #"},
    {'*', 'c', 'G', kAnyValue, "pattern ID #"},
    {'*', 'c', 'P', kAnyValue, "fill rectangle #"},
    {'%', 0, 'X', -12345, "universal exit language"},
    {'%', 0, 'A', kAnyValue, "enter PCL mode"},
    {'%', 0, 'B', kAnyValue, "enter HP-GL/2 mode"},
};

// Commands whose value counts the binary bytes that follow the parameter
// character.
struct DataCommand {
  char parameterized;
  char group;
  char parameter;
  const char* text;
};

constexpr DataCommand kDataCommands[] = {
    {'(', 's', 'W', "character data"},
    {')', 's', 'W', "font header"},
    {'*', 'b', 'W', "raster data"},
    {'*', 'b', 'V', "raster plane data"},
    {'&', 'p', 'X', "transparent data"},
    {'*', 'c', 'W', "pattern data"},
    {'*', 'v', 'W', "image configuration"},
    {'*', 'g', 'W', "raster configuration"},
    {'*', 'l', 'W', "color lookup table"},
    {'*', 'm', 'W', "dither matrix"},
    {'*', 'i', 'W', "viewing illuminant"},
    {'*', 'o', 'W', "driver configuration"},
    {'&', 'n', 'W', "alphanumeric ID"},
    {'&', 'b', 'W', "AppleTalk configuration"},
};

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool IsParameterized(unsigned char c) { return c >= 0x21 && c <= 0x2F; }
bool IsGroup(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool IsCombining(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool IsTerminating(unsigned char c) { return c >= 0x40 && c <= 0x5E; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

const char* ControlText(unsigned char c) {
  for (const ControlName& name : kControls) {
    if (name.byte == c) return name.text;
  }
  return nullptr;
}

// The value field of one pair as the printer reads it.
struct Value {
  std::string_view text;
  bool negative = false;
  std::uint64_t whole = 0;  // the integer part, saturated at kValueCap
  bool integral = true;     // no non-zero digit after the point
};

// Reads the value that starts at `pos` and moves `pos` past it.
Value ReadValue(std::string_view input, std::size_t& pos) {
  Value value;
  std::size_t start = pos;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  if (pos < input.size() && (at(pos) == '+' || at(pos) == '-')) {
    value.negative = at(pos) == '-';
    ++pos;
  }
  while (pos < input.size() && IsDigit(at(pos))) {
    value.whole = value.whole * 10 + (at(pos) - '0');
    if (value.whole > kValueCap) value.whole = kValueCap;
    ++pos;
  }
  if (pos < input.size() && at(pos) == '.') {
    ++pos;
    while (pos < input.size() && IsDigit(at(pos))) {
      if (at(pos) != '0') value.integral = false;
      ++pos;
    }
  }
  value.text = input.substr(start, pos - start);
  return value;
}

std::optional<long> IntegerValue(const Value& value) {
  if (!value.integral) return std::nullopt;
  long whole = static_cast<long>(value.whole);
  return value.negative ? -whole : whole;
}

std::string Substitute(const char* text, std::string_view value_text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '#') {
      out += value_text.empty() ? std::string_view("0") : value_text;
    } else {
      out += *p;
    }
  }
  return out;
}

// The name of a parameterised command, or empty when it has none here.
std::string CommandText(char parameterized, char group, char parameter,
                        const Value& value) {
  std::optional<long> number = IntegerValue(value);
  for (const CommandName& name : kCommandNames) {
    if (name.parameterized != parameterized || name.group != group ||
        name.parameter != parameter) {
      continue;
    }
    if (name.value == kAnyValue || (number && *number == name.value)) {
      return Substitute(name.text, value.text);
    }
  }
  if ((parameterized == '(' || parameterized == ')') && group == 0 &&
      parameter != '@') {
    std::string text =
        parameterized == '(' ? "symbol set " : "secondary symbol set ";
    text += value.text.empty() ? std::string_view("0") : value.text;
    text += parameter;
    return text;
  }
  return {};
}

const DataCommand* FindDataCommand(char parameterized, char group,
                                   char parameter) {
  for (const DataCommand& command : kDataCommands) {
    if (command.parameterized == parameterized && command.group == group &&
        command.parameter == parameter) {
      return &command;
    }
  }
  return nullptr;
}

class Parser {
 public:
  explicit Parser(std::string_view input) : input_(input) {}

  std::vector<PclItem> Run() {
    while (pos_ < input_.size()) {
      unsigned char c = At(pos_);
      if (c == kEsc) {
        ParseEscape();
      } else if (const char* text = ControlText(c)) {
        Add(pos_, 1, PclKind::kControl, text);
        ++pos_;
      } else if (IsPrintable(c)) {
        ParseText();
      } else {
        ParseBinary();
      }
    }
    return std::move(items_);
  }

 private:
  unsigned char At(std::size_t i) const {
    return static_cast<unsigned char>(input_[i]);
  }

  void Add(std::size_t offset, std::size_t length, PclKind kind,
           std::string meaning) {
    items_.push_back(PclItem{offset, length, kind, std::move(meaning)});
  }

  void ParseText() {
    std::size_t start = pos_;
    std::string meaning = "text \"";
    while (pos_ < input_.size() && pos_ - start < kPclBytesPerLine &&
           IsPrintable(At(pos_))) {
      char c = input_[pos_++];
      if (c == '"' || c == '\\') meaning += '\\';
      meaning += c;
    }
    meaning += '"';
    Add(start, pos_ - start, PclKind::kText, std::move(meaning));
  }

  void ParseBinary() {
    std::size_t start = pos_;
    while (pos_ < input_.size() && pos_ - start < kPclBytesPerLine) {
      unsigned char c = At(pos_);
      if (c == kEsc || IsPrintable(c) || ControlText(c) != nullptr) break;
      ++pos_;
    }
    Add(start, pos_ - start, PclKind::kBinary, "binary");
  }

  void ParseEscape() {
    std::size_t start = pos_;
    if (start + 1 >= input_.size()) {
      Add(start, 1, PclKind::kIncomplete, "ESC (truncated)");
      pos_ = input_.size();
      return;
    }
    unsigned char c = At(start + 1);
    if (c >= 0x30 && c <= 0x7E) {
      std::string meaning = "ESC ";
      meaning += static_cast<char>(c);
      for (const TwoCharacterName& name : kTwoCharacterNames) {
        if (name.character == static_cast<char>(c)) {
          meaning += " - ";
          meaning += name.text;
        }
      }
      Add(start, 2, PclKind::kCommand, std::move(meaning));
      pos_ = start + 2;
      return;
    }
    if (!IsParameterized(c)) {
      // The printer drops such an escape; what follows it is read afresh.
      Add(start, 1, PclKind::kIncomplete, "ESC (incomplete)");
      pos_ = start + 1;
      return;
    }
    ParseParameterized(start, static_cast<char>(c));
  }

  void ParseParameterized(std::size_t start, char parameterized) {
    std::size_t pos = start + 2;
    char group = 0;
    if (pos < input_.size() && IsGroup(At(pos))) {
      group = static_cast<char>(At(pos));
      ++pos;
    }
    std::string prefix = "ESC ";
    prefix += parameterized;
    if (group != 0) prefix += group;

    std::size_t item_start = start;
    std::size_t last_command = SIZE_MAX;  // index in items_
    bool last_combines = false;
    while (true) {
      Value value = ReadValue(input_, pos);
      bool first = item_start == start;
      if (pos >= input_.size() ||
          !(IsCombining(At(pos)) || IsTerminating(At(pos)))) {
        const char* why =
            pos >= input_.size() ? " (truncated)" : " (incomplete)";
        if (first || !value.text.empty()) {
          Add(item_start, pos - item_start, PclKind::kIncomplete,
              prefix + std::string(value.text) + why);
        } else if (last_combines && last_command != SIZE_MAX) {
          // The last pair asked for another one that never came.
          items_[last_command].meaning += " (unterminated)";
        }
        break;
      }
      unsigned char raw = At(pos++);
      bool combines = IsCombining(raw);
      char parameter = static_cast<char>(combines ? raw - 0x20 : raw);
      std::string meaning = prefix + std::string(value.text) + parameter;
      const DataCommand* data =
          FindDataCommand(parameterized, group, parameter);
      std::size_t data_bytes = 0;
      std::size_t data_present = 0;
      if (data != nullptr) {
        data_bytes = value.negative ? 0 : static_cast<std::size_t>(value.whole);
        data_present = std::min(data_bytes, input_.size() - pos);
        meaning += " - ";
        meaning += data->text;
        meaning += ", " + std::to_string(data_bytes) + " bytes";
        if (data_present < data_bytes) {
          meaning +=
              " (truncated: " + std::to_string(data_present) + " present)";
        }
      } else {
        std::string text = CommandText(parameterized, group, parameter, value);
        if (!text.empty()) meaning += " - " + text;
      }
      Add(item_start, pos - item_start, PclKind::kCommand, std::move(meaning));
      last_command = items_.size() - 1;
      last_combines = combines;
      for (std::size_t done = 0; done < data_present;) {
        std::size_t chunk = std::min(kPclBytesPerLine, data_present - done);
        Add(pos + done, chunk, PclKind::kData, "data");
        done += chunk;
      }
      pos += data_present;
      if (!combines) break;
      if (data_present < data_bytes) break;  // the input has ended
      item_start = pos;
    }
    pos_ = pos;
  }

  std::string_view input_;
  std::size_t pos_ = 0;
  std::vector<PclItem> items_;
};

}  // namespace

std::vector<PclItem> ParsePcl(std::string_view input) {
  return Parser(input).Run();
}

std::string FormatPclItem(std::string_view input, const PclItem& item) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char offset[24];
  std::snprintf(offset, sizeof offset, "%08zX", item.offset);
  std::string line = offset;
  line += "  ";
  std::size_t hex_start = line.size();
  for (std::size_t i = 0; i < item.length; ++i) {
    unsigned char c = static_cast<unsigned char>(input[item.offset + i]);
    if (i > 0) line += ' ';
    line += kHex[c >> 4];
    line += kHex[c & 0x0F];
  }
  constexpr std::size_t kHexWidth = kPclBytesPerLine * 3 - 1;
  if (line.size() - hex_start < kHexWidth) {
    line.append(kHexWidth - (line.size() - hex_start), ' ');
  }
  line += "  ";
  line += item.meaning;
  line += '\n';
  return line;
}

std::string DumpPcl(std::string_view input) {
  std::string out;
  for (const PclItem& item : ParsePcl(input)) {
    out += FormatPclItem(input, item);
  }
  return out;
}

}  // namespace tev
