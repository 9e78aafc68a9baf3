// DOS paths beside a reference DOS: DOSBox runs PROBE.COM (path_probe.asm)
// over a tree mounted as its drive C:, and the host layer answers the same
// calls over the same tree, with it as the current directory. For each path:
// find first/next with masks 00h (through the library's search routines)
// and 10h, get attributes, change directory and open. Where DOSBox itself
// departs from DOS, the test holds DOSBox to what it does and the layer to what
// DOS does, and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/binary_file.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/find_snapshot.h"
#include "platform/linux/dos/host_dos.h"
#include "tests/support/run_process.h"
#include "utility/file_search.h"

namespace tev::dos {
namespace {

constexpr const char* kFiles[] = {
    "T/README.TXT",
    "T/A$B.TXT",
    "T/~TMP.$$$",
    "T/_X-Y.TXT",
    "T/AB~1.TXT",
    "T/A.TXT",
    "T/AB.TXT",
    "T/ABC",
    "T/ABCDEFGH.TXT",
    "T/lower.txt",
    "T/T1/A",
    "T/T1/X",
    "T/SUB/S.TXT",
    "T/PLUS/C.TXT",
    "T/PLUS/A+B.TXT",
    "T/REPORTS8/R.TXT",
    // Host names that no DOS name can be: a blank inside, a character DOS
    // refuses.
    "T/ODD/A B.TXT",
    "T/ODD/A,B.TXT",
    "T/ODD/A\tB.TXT",
    "T/ODD/C D",
};

// Paths that DOS, DOSBox and the layer answer alike.
constexpr const char* kAlike[] = {
    // Wildcards: '*' fills its field and what follows it there counts for
    // nothing; '?' matches a character or none; fields are cut to 8.3.
    "T\\*.*",
    "T\\*",
    "T\\*.",
    "T\\?.TXT",
    "T\\A?.TXT",
    "T\\*.T?T",
    "T\\A*B.TXT",
    "T\\*A.TXT",
    "T\\*.TXT*",
    "T\\*.TX",
    "T\\A??",
    "T\\????????.???",
    "T\\.TXT",
    "T\\SUB\\*.*",
    // Names cut to 8.3, in a directory part and in the final name.
    "T\\ABCDEFGHIJ.TXTX",
    "T\\REPORTS8XYZ\\*.*",
    "T\\REPORTS8XYZ",
    "T\\REPORTS8XYZ\\R.TXTXYZ",
    "T\\REPORTS8.TXTX\\*.*",
    "T\\SUB.\\S.TXT",
    "T\\SUB\\S.",
    // "." and ".." as text, before any directory is asked.
    "T\\NOPE\\..\\README.TXT",
    "T\\README.TXT\\..\\A.TXT",
    "T\\.\\SUB\\.\\S.TXT",
    "T\\SUB\\..",
    "T\\SUB\\.",
    "T\\SUB\\..\\SUB",
    "T\\SUB\\..\\*.*",
    "T\\SUB\\S.TXT\\.",
    "T\\SUB\\S.TXT\\..",
    "T\\SUB\\.TXT\\..",
    "T\\.",
    // A point after the extension in a directory part; separators.
    "T\\T1..\\A",
    "T\\SUB...\\S.TXT",
    "T\\SUB\\",
    "T\\SUB\\\\S.TXT",
    // Names with $ ~ _ - as they stand.
    "T\\A$B.TXT",
    "T\\~TMP.$$$",
    "T\\_X-Y.TXT",
    "T\\AB~1.TXT",
    "T\\~*.*",
    "T\\LOWER.TXT",
    "T\\lower.TXT",
    // Blanks that end a field are the fill of DOS's 8.3 form.
    "T\\README .TXT",
    "T\\README.TXT ",
    "T\\README  .TXT  ",
    "T\\SUB \\S.TXT",
    "T\\SUB\\S .TXT",
    "T\\REPORTS8XYZ \\R.TXT",
    "T\\*. ",
    "T\\* .*",
    // Characters DOS refuses, in a name or a pattern that no host entry
    // has: 3, in every call.
    "T\\X,Y.TXT",
    "T\\X;Y.TXT",
    "T\\X\tY.TXT",
    "T\\X=Y.TXT",
    "T\\X[Y].TXT",
    "T\\A,*.*",
    "T\\*,*",
    "T\\*;*",
    "T\\A\t*.*",
    "T\\SUB,\\S.TXT",
    // A name DOS refuses is refused before ".." takes it away.
    "T\\SUB..\\..\\README.TXT",
    "T\\A.B.C\\..\\README.TXT",
    "T\\SUB\\A.B.C\\..",
    "T\\X,Y\\..\\README.TXT",
};

struct Departure {
  const char* path;
  const char* dosbox;  // what DOSBox answers
  const char* dos;     // what DOS answers, and the layer
};

// DOSBox reads "..." as two levels up and "...." as three; to DOS a name
// with a second point is no name (3, path not found). DOSBox answers 2 for
// a final name with a second point, where DOS refuses it as it refuses a
// directory part (3), the same in every function. DOSBox takes '+' as a
// name character; DOS does not, so a host name with '+' shows as an alias,
// and a search for the host name as written finds that alias, as every
// other call reaches the entry by that name. DOSBox's get attributes
// answers 2 for a valid name in a directory that does not exist, where DOS
// answers 3 (path not found).
//
// DOSBox drops every blank of a name, so " README.TXT" and "README.TX T"
// reach README.TXT and "A B*.*" is "AB*.*"; DOS fills the fields of its 8.3
// form with blanks, so only a blank that ends a field is fill: a leading or
// inner blank is part of the name, and "README.TX T" is cut to README.TX.
// DOSBox lists a host name that fits 8.3 as it stands even with a character
// DOS refuses (A,B.TXT), and refuses it when it is asked for by that name;
// such a host name shows as an alias, and, as every host name, reaches its
// entry when written as it is, in every call ("C D  " is "C D" once its
// fill is dropped).
constexpr Departure kDepartures[] = {
    {"T\\ODD\\*.*",
     "F A\tB.TXT\nF A,B.TXT\nF AB~1.TXT\nF CD~1\nF! 0012\nD .\nD ..\n"
     "D A\tB.TXT\nD A,B.TXT\nD AB~1.TXT\nD CD~1\nD! 0012\nA! 0002\n"
     "C! 0003\nO! 0002\n",
     "F AB~1.TXT\nF A_B~1.TXT\nF A_B~2.TXT\nF CD~3\nF! 0012\nD .\nD ..\n"
     "D AB~1.TXT\nD A_B~1.TXT\nD A_B~2.TXT\nD CD~3\nD! 0012\nA! 0003\n"
     "C! 0003\nO! 0003\n"},
    {"T\\ODD\\A,B.TXT", "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n",
     "F A_B~1.TXT\nF! 0012\nD A_B~1.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n"},
    {"T\\ODD\\A\tB.TXT", "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n",
     "F A_B~2.TXT\nF! 0012\nD A_B~2.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n"},
    {"T\\ODD\\A B.TXT", "F! 0012\nD! 0012\nA! 0002\nC! 0003\nO! 0002\n",
     "F AB~1.TXT\nF! 0012\nD AB~1.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n"},
    {"T\\ODD\\C D  ", "F! 0012\nD! 0012\nA! 0002\nC! 0003\nO! 0002\n",
     "F CD~3\nF! 0012\nD CD~3\nD! 0012\nA ok\nC! 0003\nO ok\n"},
    {"T\\ README.TXT",
     "F README.TXT\nF! 0012\nD README.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n",
     "F! 0012\nD! 0012\nA! 0002\nC! 0003\nO! 0002\n"},
    {"T\\README.TX T",
     "F README.TXT\nF! 0012\nD README.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n",
     "F! 0012\nD! 0012\nA! 0002\nC! 0003\nO! 0002\n"},
    {"T\\A B*.*",
     "F AB.TXT\nF ABC\nF ABCDEFGH.TXT\nF AB~1.TXT\nF! 0012\nD AB.TXT\n"
     "D ABC\nD ABCDEFGH.TXT\nD AB~1.TXT\nD! 0012\nA! 0002\nC! 0003\n"
     "O! 0002\n",
     "F! 0012\nD! 0012\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\PLUS+\\C.TXT", "F! 0003\nD! 0003\nA! 0002\nC! 0003\nO! 0003\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\REPORTS8XYZ.TXT\\R.TXT",
     "F! 0003\nD! 0003\nA! 0002\nC! 0003\nO! 0003\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\T1\\...\\README.TXT", "F! 0012\nD! 0012\nA! 0002\nC! 0003\nO! 0002\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\SUB\\...", "F! 0012\nD .\nD! 0012\nA ok\nC ok\nO! 0005\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\SUB\\....", "F! 0012\nD .\nD! 0012\nA ok\nC ok\nO! 0005\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\T1\\A..", "F! 0002\nD! 0002\nA! 0002\nC! 0002\nO! 0002\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\A.B.C", "F! 0002\nD! 0002\nA! 0002\nC! 0002\nO! 0002\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\SUB\\S.TXT.", "F! 0002\nD! 0002\nA! 0002\nC! 0002\nO! 0002\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\SUB\\S..TXT", "F! 0002\nD! 0002\nA! 0002\nC! 0002\nO! 0002\n",
     "F! 0003\nD! 0003\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\PLUS\\*.*",
     "F A+B.TXT\nF C.TXT\nF! 0012\nD .\nD ..\nD A+B.TXT\nD C.TXT\nD! 0012\n"
     "A! 0002\nC! 0003\nO! 0002\n",
     "F A_B~4.TXT\nF C.TXT\nF! 0012\nD .\nD ..\nD A_B~4.TXT\nD C.TXT\n"
     "D! 0012\nA! 0003\nC! 0003\nO! 0003\n"},
    {"T\\PLUS\\A+B.TXT",
     "F A+B.TXT\nF! 0012\nD A+B.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n",
     "F A_B~4.TXT\nF! 0012\nD A_B~4.TXT\nD! 0012\nA ok\nC! 0003\nO ok\n"},
};

std::string Hex4(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

std::string Outcome(char tag, bool ok, unsigned code) {
  return ok ? std::string(1, tag) + " ok\n"
            : std::string(1, tag) + "! " + Hex4(code) + "\n";
}

// The entries a search found, in the order of their names: DOS gives them
// in the order of its directory, which neither side promises.
std::string SortEntries(const std::string& block) {
  std::istringstream lines(block);
  std::vector<std::string> run;
  std::string sorted, line;
  auto flush = [&] {
    std::sort(run.begin(), run.end());
    for (const std::string& entry : run) sorted += entry + "\n";
    run.clear();
  };
  while (std::getline(lines, line)) {
    if (line.size() > 2 && line[1] == ' ' &&
        (line[0] == 'F' || line[0] == 'D') && line.substr(2) != "ok") {
      run.push_back(line);
      continue;
    }
    flush();
    sorted += line + "\n";
  }
  flush();
  return sorted;
}

// A name with wildcards names no one file: the layer refuses it in get
// attributes, change directory and open with 3 (path not found), where
// DOSBox answers 2 to some; only the searches are compared for such paths.
std::string OneFileCallsAsLayer(const std::string& path,
                                const std::string& dosbox_block) {
  std::string block = SortEntries(dosbox_block);
  if (path.find_first_of("*?") == std::string::npos) return block;
  block.erase(block.find("\nA"));
  return block + "\nA! 0003\nC! 0003\nO! 0003\n";
}

class DosboxPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    root_ = std::filesystem::canonical(temp_.path()).string();
    for (const char* file : kFiles) {
      const std::filesystem::path path = root_ + "/" + file;
      std::filesystem::create_directories(path.parent_path());
      testing::WriteFileBytes(path.string(), "x");
    }
    ASSERT_TRUE(ChangeDirectory(root_).ok());
    HostFindSlots().CloseAll();
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    ResetDrives();
  }

  // What PROBE.COM answered for each path; it and its files live on a
  // drive D: of their own, so drive C: holds the tree alone.
  std::map<std::string, std::string> RunDosbox(
      const std::vector<std::string>& paths) {
    testing::TempDir box;
    std::filesystem::copy_file(TEV_DOSBOX_PROBE, box.File("PROBE.COM"));
    std::string list;
    for (const std::string& path : paths) list += path + "\r\n";
    testing::WriteFileBytes(box.File("PATTERNS.TXT"), list);
    testing::WriteFileBytes(
        box.File("dosbox.conf"),
        "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[sblaster]\n"
        "sbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\n"
        "tandy=off\ndisney=false\n[cpu]\ncycles=max\n[autoexec]\n"
        "mount c \"" +
            root_ + "\"\nmount d \"" + box.path() +
            "\"\nc:\nd:\\PROBE.COM\nexit\n");
    testing::ProcessOptions options;
    options.env = {{"SDL_VIDEODRIVER", "dummy"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"HOME", box.path()}};
    options.null_input = true;
    options.directory = box.path();
    options.timeout_ms = 60000;
    const testing::ProcessResult run = testing::RunProcess(
        TEV_DOSBOX, {"-conf", box.File("dosbox.conf"), "-noconsole", "-exit"},
        options);
    EXPECT_FALSE(run.timed_out) << "dosbox did not end";
    std::string results = testing::ReadFileBytes(box.File("RESULTS.TXT"));
    results.erase(std::remove(results.begin(), results.end(), '\r'),
                  results.end());
    std::map<std::string, std::string> blocks;
    std::string current;
    std::istringstream lines(results);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("P ", 0) == 0) {
        current = line.substr(2);
        continue;
      }
      blocks[current] += line + "\n";
    }
    return blocks;
  }

  // The same calls through the host layer.
  std::string Probe(const std::string& path) {
    std::string out = FindFiles(path) + FindWithDirectories(path);
    ScratchBlock name(path, 1);
    RegistersLong r;
    r.ax = 0x4300;
    r.ds = name.pointer().segment;
    r.dx = name.pointer().offset;
    CallInterrupt(kDosInterrupt, r, r);
    out += Outcome('A', !Carry(r), r.ax);
    r = {};
    r.ax = 0x3B00;
    r.ds = name.pointer().segment;
    r.dx = name.pointer().offset;
    CallInterrupt(kDosInterrupt, r, r);
    out += Outcome('C', !Carry(r), r.ax);
    EXPECT_TRUE(ChangeDirectory(root_).ok());
    out += Open(path);
    return out;
  }

  // DOS's code for the last failed call (function 59h).
  static std::uint16_t LastError() {
    RegistersLong r;
    r.ax = 0x5900;
    CallInterrupt(kDosInterrupt, r, r);
    return r.ax;
  }

  static std::string Listing(std::vector<std::string> found, char tag) {
    std::sort(found.begin(), found.end());
    std::string out;
    for (const std::string& name : found)
      out += std::string(1, tag) + " " + name + "\n";
    return out + Outcome(tag, false, LastError());
  }

  // The ordinary entries (mask 00h), through the library's search routines.
  static std::string FindFiles(const std::string& path) {
    std::string record;
    std::int16_t status = 0;
    std::vector<std::string> found;
    for (FindFirstEntry(path, record, status); status == 0;
         FindNextEntry(record, status)) {
      FileEntry entry;
      DecodeFindRecord(record, entry);
      found.push_back(entry.EntryName.substr(0, entry.EntryName.find(' ')));
    }
    return Listing(found, 'F');
  }

  // Directories too (mask 10h), which the library does not ask for.
  static std::string FindWithDirectories(const std::string& path) {
    const FarPointer dta{kFreeSegment, 0};
    ScratchBlock name(path, 1);
    RegistersLong r;
    r.ax = 0x1A00;
    r.ds = dta.segment;
    r.dx = dta.offset;
    CallInterrupt(kDosInterrupt, r, r);
    r = {};
    r.ax = 0x4E00;
    r.cx = 0x10;
    r.ds = name.pointer().segment;
    r.dx = name.pointer().offset;
    std::vector<std::string> found;
    for (CallInterrupt(kDosInterrupt, r, r); !Carry(r);
         CallInterrupt(kDosInterrupt, r, r)) {
      found.push_back(FindDataView(Memory(), dta).name());
      r = {};
      r.ax = 0x4F00;
    }
    return Listing(found, 'D');
  }

  // Open for reading through the library's binary files, its codes read
  // back as DOS's.
  static std::string Open(const std::string& path) {
    try {
      OpenBinaryFile(path, 1, BinaryOpen::kExisting);
      CloseFile(1);
      return Outcome('O', true, 0);
    } catch (const Error& error) {
      const std::map<int, unsigned> dos_code = {{kErrorFileNotFound, 2},
                                                {kErrorPathNotFound, 3},
                                                {kErrorPathFileAccess, 5}};
      return Outcome('O', false, dos_code.at(error.code()));
    }
  }

  testing::TempDir temp_;
  std::string root_;
  std::filesystem::path saved_;
};

TEST_F(DosboxPaths, HostLayerAnswersAsTheReferenceDos) {
  std::vector<std::string> paths(std::begin(kAlike), std::end(kAlike));
  for (const Departure& departure : kDepartures) {
    paths.push_back(departure.path);
  }
  const std::map<std::string, std::string> dosbox = RunDosbox(paths);
  ASSERT_EQ(dosbox.size(), paths.size());
  for (const char* path : kAlike) {
    ASSERT_EQ(dosbox.count(path), 1u) << path;
    EXPECT_EQ(Probe(path), OneFileCallsAsLayer(path, dosbox.at(path))) << path;
  }
  for (const Departure& departure : kDepartures) {
    ASSERT_EQ(dosbox.count(departure.path), 1u) << departure.path;
    EXPECT_EQ(SortEntries(dosbox.at(departure.path)), departure.dosbox)
        << departure.path;
    EXPECT_EQ(Probe(departure.path), departure.dos) << departure.path;
  }
}

}  // namespace
}  // namespace tev::dos
