// File search of the host layer (functions 1Ah, 2Fh, 4Eh, 4Fh, and 59h for
// its last error) on real temporary directories, through the library
// routines and the raw calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_structures.h"
#include "platform/dos/memory.h"
#include "platform/dos/registers.h"
#include "platform/linux/dos/drive_model.h"
#include "platform/linux/dos/find_snapshot.h"
#include "platform/linux/dos/host_directory.h"
#include "platform/linux/dos/host_dos.h"
#include "tests/support/run_process.h"
#include "tests/support/user_xattrs.h"
#include "utility/file_search.h"

namespace tev::dos {
namespace {

// The tests reach the search in two ways: List goes through the library's find routines and their
// record string, while RawSearch issues the interrupt itself and reads the find data back from DOS
// memory. A next call continues from the data at the transfer address, so that address has to
// point at a search's own data before every call. HostFindSlots gives the table shared by the open
// searches, which the fixture empties first so that tests can count slots. The fixture also moves
// the process and drive C: into a fresh temporary tree and moves them back afterwards.
struct Answer {
  bool carry;
  std::uint16_t ax;
};

// The registers come by value, so the caller's copy survives the interrupt and can be reused with
// a few fields changed. With carry set, ax is the error code.
Answer Call(RegistersLong r) {
  CallInterrupt(kDosInterrupt, r, r);
  return {Carry(r), r.ax};
}

void SetDta(FarPointer dta) {
  RegistersLong r;
  r.ax = 0x1A00;
  r.ds = dta.segment;
  r.dx = dta.offset;
  Call(r);
}

// A search whose find data lives at its own place in free memory.
class RawSearch {
 public:
  // Each index owns 64 bytes, so search 3 keeps its data at offset 192. DOS find data takes 43
  // bytes, so searches with different indexes never overlap, while two with the same index share
  // one record.
  explicit RawSearch(int index)
      : dta_{kFreeSegment, static_cast<std::uint16_t>(index * 64)} {}

  // The transfer address is set before 4Eh, since the call writes both the entry found and the
  // state that Next needs to wherever it points.
  Answer First(const std::string& pattern, std::uint8_t mask) {
    ScratchBlock name(pattern, 1);
    SetDta(dta_);
    RegistersLong r;
    r.ax = 0x4E00;
    r.cx = mask;
    r.ds = name.pointer().segment;
    r.dx = name.pointer().offset;
    return CallAndRestore(r);
  }
  // Takes no pattern: 4Fh knows only the find data at the transfer address. Setting it on each
  // call is what lets several searches be interleaved. First must have succeeded on this data
  // before.
  Answer Next() {
    SetDta(dta_);
    RegistersLong r;
    r.ax = 0x4F00;
    return CallAndRestore(r);
  }
  FindDataView data() const { return FindDataView(Memory(), dta_); }
  std::string name() const { return data().name(); }
  FarPointer dta() const { return dta_; }

 private:
  // The transfer address goes back where the process started it, as the
  // library does.
  static Answer CallAndRestore(const RegistersLong& r) {
    // The answer is taken before the address goes back, because SetDta is an interrupt of its own
    // with registers of its own.
    const Answer answer = Call(r);
    SetDta({kPspSegment, kDefaultDtaOffset});
    return answer;
  }

  FarPointer dta_;
};

// A failed ASSERT leaves only this helper, not the test that called it; the failure is recorded
// and the test runs on.
void SetXattr(const std::string& path, const std::string& value) {
  ASSERT_EQ(
      setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0),
      0)
      << path;
}

void SetMtime(const std::string& path, std::time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Patterns without a path search root_. Five of its nine entries are ordinary (a.txt, B.TXT,
// notes.doc, Makefile, Long Name.txt), and several tests depend on that count, so a new file here
// changes their expected lists.
class HostFind : public ::testing::Test {
 protected:
  void SetUp() override {
    // Find data holds local time, so the zone is fixed to make the expected date and time words
    // the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // Saved before anything can skip or fail, because TearDown runs even then and returns to this
    // directory.
    saved_ = std::filesystem::current_path();
    root_ = std::filesystem::canonical(temp_.path()).string();
    if (!testing::UserXattrsWork(root_)) {
      GTEST_SKIP() << "the temporary directory keeps no user xattrs";
    }
    for (const char* name :
         {"a.txt", "B.TXT", "notes.doc", "Makefile", ".hidden.txt", "sys.txt",
          "hid.txt", "Long Name.txt"}) {
      // Each file contains its own name, so its size is the length of the name: 5 for a.txt, 9 for
      // notes.doc.
      testing::WriteFileBytes(Path(name), name);
    }
    // The value is text: 0x24 is archive (20h) plus system (04h), and 0x22 is archive plus hidden
    // (02h).
    SetXattr(Path("sys.txt"), "0x24");
    SetXattr(Path("hid.txt"), "0x22");
    std::filesystem::create_directory(Path("sub.txt"));
    ASSERT_TRUE(ChangeDirectory(root_).ok());
    // The slots and their budget outlive a test. Without this, searches abandoned earlier would be
    // counted here, and the budget lowered by one test would stay lowered for the next.
    HostFindSlots().CloseAll();
    HostFindSlots().SetMemoryBudget(FindSlots::kMemoryBudgetBytes);
  }
  void TearDown() override {
    // The directory changes first, since ResetDrives makes the drive model start from the
    // process's working directory.
    std::filesystem::current_path(saved_);
    ResetDrives();
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  // The names a library search lists, blanks dropped.
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    std::string record;
    std::int16_t status = 0;
    FindFirstEntry(pattern, record, status);
    while (status == 0) {
      FileEntry entry;
      DecodeFindRecord(record, entry);
      // Names come padded with blanks. One that fills its field has no blank, and then find gives
      // npos and substr keeps it whole.
      names.push_back(entry.EntryName.substr(0, entry.EntryName.find(' ')));
      FindNextEntry(record, status);
    }
    return names;
  }

  // host_name has to be an entry of root_, as the result of the lookup is dereferenced.
  std::string AliasOf(const std::string& host_name) {
    return *ReadDirectoryNames(root_)->ShortNameOf(host_name);
  }

  testing::TempDir temp_;
  std::string root_;
  std::filesystem::path saved_;
};

TEST_F(HostFind, ListsOrdinaryEntriesThatMatch) {
  const std::string alias = AliasOf("Long Name.txt");
  // Only the fixed part is compared: the blank is dropped, the first six letters are kept in upper
  // case, and a tilde follows. The number after it is left open.
  EXPECT_EQ(alias.substr(0, 7), "LONGNA~");
  const std::vector<std::string> txt = {"A.TXT", "B.TXT", alias};
  EXPECT_EQ(List("*.TXT"), txt);  // hidden, system and directory left out
  EXPECT_EQ(List("*.txt"), txt);
  EXPECT_EQ(List(root_ + "/*.TxT"), txt);
  EXPECT_EQ(List("C:*.*"), (std::vector<std::string>{"A.TXT", "B.TXT", alias,
                                                     "MAKEFILE", "NOTES.DOC"}));
  // A pattern without a point matches only names without an extension, unlike *.* above, which
  // matches both kinds.
  EXPECT_EQ(List("*"), std::vector<std::string>{"MAKEFILE"});
  EXPECT_EQ(List("?.TXT"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(List(alias), std::vector<std::string>{alias});
  EXPECT_EQ(List("makefile"), std::vector<std::string>{"MAKEFILE"});
  EXPECT_TRUE(List("*.XYZ").empty());
}

// A name without wildcards that is a host name as written (in any letter
// case) finds that entry, shown by its short name, as every other call
// reaches it; only a name that is no host entry is cut to 8.3, so
// "reports8xyz" is never the other file REPORTS8.
TEST_F(HostFind, AHostNameAsWrittenFindsItsOwnEntry) {
  std::filesystem::create_directory(Path("LFN"));
  for (const char* name :
       {"Long Name.txt", "x.tar.gz", "a+b.txt", "REPORTS8", "reports8xyz"}) {
    testing::WriteFileBytes(Path("LFN/") + name, name);
  }
  // Two rows differ by a single letter. reports8xyz is a host entry and answers with its own
  // alias, while REPORTS8XY is none, is cut to eight characters and so finds REPORTS8.
  const struct {
    const char* pattern;
    std::vector<std::string> found;
  } cases[] = {
      {"LFN\\Long Name.txt", {"LONGNA~1.TXT"}},
      {"LFN\\long name.TXT", {"LONGNA~1.TXT"}},
      {"LFN\\x.tar.gz", {"XTAR~2.GZ"}},
      {"LFN\\a+b.txt", {"A_B~4.TXT"}},
      {"LFN\\reports8xyz", {"REPORT~4"}},
      {"LFN\\REPORTS8XY", {"REPORTS8"}},
      {"LFN\\LONGNA~1.TXT", {"LONGNA~1.TXT"}},
      {"LFN\\nope.txt", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(List(c.pattern), c.found) << c.pattern;
  }
  // A second point is still no name where no host entry has it.
  for (const char* pattern : {"LFN\\y.tar.gz", "LFN\\x.tar.*"}) {
    RawSearch search(0);
    const Answer answer = search.First(pattern, 0);
    EXPECT_TRUE(answer.carry) << pattern;
    EXPECT_EQ(answer.ax, kDosPathNotFound) << pattern;
  }
  EXPECT_EQ(HostFindSlots().OpenCount(), 0u);
}

TEST_F(HostFind, FailuresCarryDosCodes) {
  // A file used as a directory, as in A.TXT\*.*, gives the same code as a missing directory. No
  // more files is kept for a directory that exists but holds no match.
  struct Case {
    std::string pattern;
    std::uint16_t error;
  } cases[] = {
      {"*.XYZ", kDosNoMoreFiles},
      {"NODIR\\*.*", kDosPathNotFound},
      {"A.TXT\\*.*", kDosPathNotFound},
      {"Q:*.*", kDosInvalidDrive},
  };
  for (const Case& c : cases) {
    RawSearch search(0);
    const Answer answer = search.First(c.pattern, 0);
    EXPECT_TRUE(answer.carry) << c.pattern;
    EXPECT_EQ(answer.ax, c.error) << c.pattern;
    // Function 59h still answers the code after the transfer address was
    // set back, a call that did not fail.
    RegistersLong last;
    last.ax = 0x5900;
    CallInterrupt(kDosInterrupt, last, last);
    EXPECT_EQ(last.ax, c.error) << c.pattern;
  }
  // A first call that fails must not keep a slot, for no next call will come to release it.
  EXPECT_EQ(HostFindSlots().OpenCount(), 0u);
}

TEST_F(HostFind, PathsLongerThanDosKeepsWorkButMustEnd) {
  std::string deep = root_;
  for (int i = 0; i < 8; ++i)
    deep += "/a-rather-long-directory-name-" + std::to_string(i);
  std::filesystem::create_directories(deep);
  testing::WriteFileBytes(deep + "/deep.txt", "d");
  // Each level adds 31 characters, a slash, 29 letters and hyphens and a digit, so eight levels
  // add 248 to the root.
  ASSERT_GT(deep.size(), 200u);
  EXPECT_EQ(List(deep + "/*.*"), std::vector<std::string>{"DEEP.TXT"});

  // A path may fill its segment, but a NUL must end it there.
  const std::string far_down = "C:" + std::string(60000, '\\') + deep + "/*.*";
  // The path starts at 100h to leave the find data at offset 0 of the same segment untouched. That
  // leaves 65,280 bytes, enough for the 60,000 backslashes, which count as a single separator, and
  // the real path after them.
  const FarPointer text{kFreeSegment, 0x100};
  Memory().Store(text, far_down + '\0');
  RegistersLong r;
  r.ax = 0x1A00;
  r.ds = kFreeSegment;
  r.dx = 0;
  Call(r);
  r.ax = 0x4E00;
  r.cx = 0;
  r.ds = text.segment;
  r.dx = text.offset;
  const Answer far = Call(r);
  EXPECT_FALSE(far.carry) << far.ax;
  EXPECT_EQ(FindDataView(Memory(), {kFreeSegment, 0}).name(), "DEEP.TXT");
  // 65,280 letters fill the segment from 100h to FFFFh, so the NUL lands just past it, where a
  // 16-bit offset from this segment cannot reach.
  Memory().Store(text, std::string(0x10000 - text.offset, 'A') + '\0');
  r.ax = 0x4E00;
  r.ds = text.segment;
  r.dx = text.offset;
  const Answer unterminated = Call(r);
  EXPECT_TRUE(unterminated.carry);
  EXPECT_EQ(unterminated.ax, kDosPathNotFound);
  // These calls did not go through RawSearch, so the transfer address is put back by hand; another
  // test expects to find it at its starting place.
  SetDta({kPspSegment, kDefaultDtaOffset});
}

TEST_F(HostFind, EndsWithNoMoreFilesAndFreesTheSlot) {
  RawSearch search(0);
  ASSERT_FALSE(search.First("*.TXT", 0).carry);
  EXPECT_EQ(HostFindSlots().OpenCount(), 1u);
  EXPECT_FALSE(search.Next().carry);
  EXPECT_FALSE(search.Next().carry);
  // The first call and two next calls used up the three matches. Asking twice more shows that the
  // end is repeated after the slot is gone.
  for (int i = 0; i < 2; ++i) {
    const Answer end = search.Next();
    EXPECT_TRUE(end.carry);
    EXPECT_EQ(end.ax, kDosNoMoreFiles);
  }
  EXPECT_EQ(HostFindSlots().OpenCount(), 0u);
}

TEST_F(HostFind, MaskBitsLetHiddenSystemAndDirectoriesIn) {
  auto list = [&](const std::string& pattern, std::uint8_t mask) {
    std::vector<std::pair<std::string, int>> found;
    RawSearch search(0);
    for (Answer a = search.First(pattern, mask); !a.carry; a = search.Next()) {
      found.emplace_back(search.name(), search.data().attribute());
    }
    return found;
  };
  using Found = std::vector<std::pair<std::string, int>>;
  const std::string hidden_alias = AliasOf(".hidden.txt");
  // The mask adds to the ordinary files and does not select: the directory bit brings in SUB.TXT
  // beside them. Files without a stored attribute show 20h, archive.
  EXPECT_EQ(list("*.TXT", kAttrDirectory),
            (Found{{"A.TXT", 0x20},
                   {"B.TXT", 0x20},
                   {AliasOf("Long Name.txt"), 0x20},
                   {"SUB.TXT", 0x10}}));
  const Found all = list("*.*", kAttrDirectory);
  // Five ordinary files, SUB.TXT, and the two dot entries, which come first.
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0], (std::pair<std::string, int>{".", 0x10}));
  EXPECT_EQ(all[1], (std::pair<std::string, int>{"..", 0x10}));
  // .hidden.txt has no stored attribute; its leading point alone makes it hidden, and it shows the
  // same 22h as hid.txt.
  EXPECT_EQ(list("H*.TXT", kAttrHidden | kAttrSystem),
            (Found{{"HID.TXT", 0x22}, {hidden_alias, 0x22}}));
  EXPECT_EQ(list("S*.*", kAttrSystem), (Found{{"SYS.TXT", 0x24}}));
  // Each bit admits its own kind only, so the hidden bit does not let SYS.TXT in.
  EXPECT_EQ(list("S*.*", kAttrHidden), Found{});
  // "." and ".." are read as text: the search is for the entry they name.
  EXPECT_EQ(list("SUB.TXT\\.", kAttrDirectory), (Found{{"SUB.TXT", 0x10}}));
  EXPECT_EQ(list("SUB.TXT\\..\\B.TXT\\.", 0), (Found{{"B.TXT", 0x20}}));
  // The volume label bit on its own leaves out even the ordinary files.
  EXPECT_EQ(list("*.*", kAttrVolumeLabel), Found{});
}

// The attribute shows whatever else an entry carries: other attributes of
// its own, or a list of names too long to be read at once, and in any
// order of entries with and without it.
TEST_F(HostFind, StoredAttributesHoldBesideOtherExtendedAttributes) {
  // Hidden and plain files alternate in the listing, so an attribute carried over from the entry
  // before would show. p4 has no attribute at all and p5 has only ours.
  std::filesystem::create_directory(Path("X"));
  for (const char* name : {"p1.txt", "p2.txt", "p3.txt", "p4.txt", "p5.txt"}) {
    testing::WriteFileBytes(Path("X/") + name, name);
  }
  const auto add = [](const std::string& path, const std::string& name) {
    ASSERT_EQ(setxattr(path.c_str(), name.c_str(), "1", 1, 0), 0) << name;
  };
  add(Path("X/p2.txt"), "user.other");
  // Listed before ours, whether in the order set or in the order of names.
  add(Path("X/p1.txt"), "user.A");
  // Some 330 bytes of names.
  for (char c = 'a'; c <= 'e'; ++c) {
    // In a list of names each takes 66 bytes: "user.", 60 letters and the closing NUL.
    add(Path("X/p3.txt"), "user." + std::string(60, c));
  }
  SetXattr(Path("X/p1.txt"), "0x22");
  SetXattr(Path("X/p3.txt"), "0x22");
  SetXattr(Path("X/p5.txt"), "0x22");
  auto list = [&](std::uint8_t mask) {
    std::vector<std::pair<std::string, int>> found;
    RawSearch search(0);
    for (Answer a = search.First("X\\*.*", mask); !a.carry; a = search.Next()) {
      found.emplace_back(search.name(), search.data().attribute());
    }
    return found;
  };
  using Found = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(list(0), (Found{{"P2.TXT", 0x20}, {"P4.TXT", 0x20}}));
  EXPECT_EQ(list(kAttrHidden), (Found{{"P1.TXT", 0x22},
                                      {"P2.TXT", 0x20},
                                      {"P3.TXT", 0x22},
                                      {"P4.TXT", 0x20},
                                      {"P5.TXT", 0x22}}));
}

TEST_F(HostFind, RootHasNoOwnEntries) {
  RawSearch search(0);
  ASSERT_FALSE(search.First("C:\\*.*", kAttrDirectory).carry);
  // With the directory bit a dot entry would be listed first, as in any other directory, so
  // looking at the first name is enough.
  EXPECT_NE(search.name(), ".");
}

TEST_F(HostFind, DateTimeInLocalTimeClampedAndSizeSaturated) {
  struct tm when = {};
  when.tm_year = 1996 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 15;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 59;
  SetMtime(Path("a.txt"), timegm(&when));
  SetMtime(Path("B.TXT"), 86400);                // 1970
  SetMtime(Path("notes.doc"), 7258118400 + 10);  // 2200
  {
    const int fd = open(Path("Makefile").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);  // sparse
    close(fd);
  }
  // The date word is (year - 1980) << 9 | month << 5 | day: 15 March 1996 gives 2000h + 60h + 0Fh
  // = 206Fh. Seconds count in twos, so 59 becomes 29. 1970 is raised to 1 January 1980 (0021h),
  // and 2200 is lowered to 31 December 2107, 23:59:58.
  struct Case {
    std::string name;
    std::uint16_t date, time;
    std::uint32_t size;
  } cases[] = {
      {"A.TXT", 0x206F, (13 << 11) | (45 << 5) | 29, 5},
      {"B.TXT", 0x0021, 0, 5},
      {"NOTES.DOC", 0xFF9F, 0xBF7D, 9},
      {"MAKEFILE", 0, 0, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    RawSearch search(0);
    ASSERT_FALSE(search.First(c.name, 0).carry) << c.name;
    // Truncating Makefile gave it the present time, so its zero date means "not compared". Its 5
    // GiB do not fit 32 bits and show as the largest value.
    if (c.date != 0) {
      EXPECT_EQ(search.data().date(), c.date) << c.name;
      EXPECT_EQ(search.data().time(), c.time) << c.name;
    }
    EXPECT_EQ(search.data().size(), c.size) << c.name;
  }
  RawSearch directory(0);
  ASSERT_FALSE(directory.First("SUB.TXT", kAttrDirectory).carry);
  EXPECT_EQ(directory.data().size(), 0u);
}

TEST_F(HostFind, ACopiedRecordContinuesOnItsOwn) {
  std::string record;
  // Starts as a failure, so the assertion below holds only if the call itself wrote 0.
  std::int16_t status = 1;
  FindFirstEntry("*.*", record, status);
  ASSERT_EQ(status, 0);
  std::string copy = record;
  std::vector<std::string> first, second;
  std::int16_t copy_status = 0;
  while (status == 0 && copy_status == 0) {
    // The name starts at offset 30 of the find data and ends at a NUL.
    first.push_back(record.substr(30, record.find('\0', 30) - 30));
    second.push_back(copy.substr(30, copy.find('\0', 30) - 30));
    FindNextEntry(record, status);
    FindNextEntry(copy, copy_status);
  }
  // The loop stops as soon as either search ends, so equal codes show that both ended on the same
  // step.
  EXPECT_EQ(status, copy_status);
  EXPECT_EQ(first.size(), 5u);
  EXPECT_EQ(first, second);
}

TEST_F(HostFind, AbandonedSearchesRecycleTheLeastRecentlyUsedSlot) {
  constexpr int kSlots = FindSlots::kSlotCount;
  std::vector<RawSearch> searches;
  // One search more than there are slots; the last one is what forces a slot to be recycled.
  for (int i = 0; i <= kSlots; ++i) searches.emplace_back(i);
  for (int i = 0; i < kSlots; ++i) {
    ASSERT_FALSE(searches[i].First("*.*", 0).carry);
  }
  EXPECT_EQ(HostFindSlots().OpenCount(), static_cast<std::size_t>(kSlots));
  // Without this call search 0 would be the oldest. Using it makes search 1 the one to lose its
  // slot.
  ASSERT_FALSE(searches[0].Next().carry);  // search 0 used last now
  ASSERT_FALSE(searches[kSlots].First("*.*", 0).carry);
  EXPECT_EQ(HostFindSlots().OpenCount(), static_cast<std::size_t>(kSlots));

  const Answer recycled = searches[1].Next();
  EXPECT_TRUE(recycled.carry);
  EXPECT_EQ(recycled.ax, kDosNoMoreFiles);
  EXPECT_FALSE(searches[0].Next().carry);
  EXPECT_FALSE(searches[2].Next().carry);
  EXPECT_FALSE(searches[kSlots].Next().carry);
}

TEST_F(HostFind, OpenSearchesTogetherStayWithinTheMemoryBudget) {
  // A directory whose snapshot takes some 100 KB.
  std::filesystem::create_directory(Path("many"));
  for (int i = 0; i < 2000; ++i) {
    testing::WriteFileBytes(Path("many/file number " + std::to_string(i)), "");
  }
  // Room for two such snapshots but not for three.
  HostFindSlots().SetMemoryBudget(250'000);
  RawSearch older(0), old(1), newest(2), small(3);
  ASSERT_FALSE(older.First("MANY\\*.*", 0).carry);
  ASSERT_FALSE(old.First("MANY\\*.*", 0).carry);
  EXPECT_EQ(HostFindSlots().OpenCount(), 2u);
  ASSERT_FALSE(newest.First("MANY\\*.*", 0).carry);
  // The least recently used search gave its slot up: it ends as a lost
  // search does, with no more files.
  EXPECT_EQ(HostFindSlots().OpenCount(), 2u);
  EXPECT_LE(HostFindSlots().MemoryBytes(), 250'000u);
  const Answer lost = older.Next();
  EXPECT_TRUE(lost.carry);
  EXPECT_EQ(lost.ax, kDosNoMoreFiles);
  EXPECT_FALSE(old.Next().carry);
  EXPECT_FALSE(newest.Next().carry);
  // A search that keeps few entries holds little, so it fits beside them.
  ASSERT_FALSE(small.First("MANY\\FILENU~?", 0).carry);
  // The question mark admits only aliases with at most one character after the tilde, so few of
  // the 2000 names are kept.
  EXPECT_EQ(HostFindSlots().OpenCount(), 3u);
  EXPECT_FALSE(old.Next().carry);
  // One search bigger than the whole budget still runs, alone.
  HostFindSlots().SetMemoryBudget(1000);
  ASSERT_FALSE(older.First("MANY\\*.*", 0).carry);
  EXPECT_EQ(HostFindSlots().OpenCount(), 1u);
  // Starts at 1 because the first call has already delivered an entry.
  int listed = 1;
  while (!older.Next().carry) ++listed;
  EXPECT_EQ(listed, 2000);
}

TEST_F(HostFind, TransferAddressPastMemoryIsRefusedNotThrown) {
  // The find data would run past FFFF:FFFF's reach: DOS refuses the call
  // instead of the program ending on an exception.
  ScratchBlock name("*.*", 1);
  // FFFF:FFF0 is linear address 10FFE0h, and the last one reachable is 10FFEFh. Only 16 bytes
  // remain, fewer than the find data needs.
  SetDta({0xFFFF, 0xFFF0});
  RegistersLong r;
  r.ax = 0x4E00;
  r.ds = name.pointer().segment;
  r.dx = name.pointer().offset;
  const Answer first = Call(r);
  r = {};
  r.ax = 0x4F00;
  const Answer next = Call(r);
  SetDta({kPspSegment, kDefaultDtaOffset});
  for (const Answer& answer : {first, next}) {
    EXPECT_TRUE(answer.carry);
    EXPECT_EQ(answer.ax, kDosAccessDenied);
  }
  EXPECT_EQ(HostFindSlots().OpenCount(), 0u);
}

TEST_F(HostFind, TransferAddressStartsAtThePspAndFollowsSetDta) {
  RegistersLong r;
  r.ax = 0x2F00;
  // 2Fh answers in ES:BX, which Call would drop, so the interrupt is issued directly.
  CallInterrupt(kDosInterrupt, r, r);
  EXPECT_EQ(r.es, kPspSegment);
  EXPECT_EQ(r.bx, kDefaultDtaOffset);

  SetDta({0x3000, 0x0100});
  r = {};
  r.ax = 0x2F00;
  CallInterrupt(kDosInterrupt, r, r);
  EXPECT_EQ(r.es, 0x3000);
  EXPECT_EQ(r.bx, 0x0100);
  ScratchBlock name("A.TXT", 1);
  r = {};
  r.ax = 0x4E00;
  r.ds = name.pointer().segment;
  r.dx = name.pointer().offset;
  CallInterrupt(kDosInterrupt, r, r);
  EXPECT_FALSE(Carry(r));
  // 13 bytes hold the longest 8.3 name, 12 characters with its point, and the NUL.
  EXPECT_EQ(Memory().LoadAsciiz({0x3000, 0x0100 + 30}, 13), "A.TXT");
  SetDta({kPspSegment, kDefaultDtaOffset});
}

}  // namespace
}  // namespace tev::dos
