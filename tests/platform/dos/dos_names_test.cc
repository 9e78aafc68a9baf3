// 8.3 names, aliases and DOS search names.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "platform/ascii.h"

namespace tev::dos {
namespace {

TEST(DosNames, WhichHostNamesFitEightDotThree) {
  struct Case {
    const char* name;
    bool fits;
  } cases[] = {
      {"README.TXT", true},   {"readme.txt", true}, {"A", true},
      {"12345678.123", true}, {"$X~1.{}_", true},   {"123456789", false},
      {"A.1234", false},      {"A.B.C", false},     {".profile", false},
      {"A B.TXT", false},     {"A+B", false},       {"NAME.", false},
      {"caf\xc3\xa9", false}, {".", false},         {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitsShortName(c.name), c.fits) << c.name;
  }
}

TEST(DosNames, AliasesHaveTheFamiliarForm) {
  EXPECT_EQ(AliasWithNumber("Long File Name.html", 1), "LONGFI~1.HTM");
  EXPECT_EQ(AliasWithNumber("report.final.txt", 3), "REPORT~3.TXT");
  EXPECT_EQ(AliasWithNumber(".bashrc", 2), "BASHRC~2");
  EXPECT_EQ(AliasWithNumber("a+b=c.tar.gz", 1), "A_B_CT~1.GZ");
  EXPECT_EQ(AliasWithNumber("verylongname", 12), "VERYL~12");
  EXPECT_EQ(AliasWithNumber("...", 1), "_~1");
  EXPECT_EQ(AliasWithNumber("caf\xc3\xa9.txt", 1), "CAF__~1.TXT");
  EXPECT_EQ(HashedAlias("Long File Name.html", 1), "LOF519~1.HTM");
  EXPECT_EQ(HashedAlias("report 0005.txt", 2), "RE678E~2.TXT");
  EXPECT_EQ(HashedAlias("report 0005.txt", 10), "RE678~10.TXT");
  EXPECT_EQ(HashedAlias("...", 1), "_0AC3~1");
  // The number takes the whole basis at seven digits: still 8.3.
  EXPECT_EQ(HashedAlias("report 0005.txt", 999999), "R~999999.TXT");
  EXPECT_EQ(HashedAlias("report 0005.txt", 1000000), "~1000000.TXT");
  EXPECT_EQ(HashedAlias("report 0005.txt", 9999999), "~9999999.TXT");
}

TEST(DosNames, ShortNamesOfADirectoryAreUniqueAndStable) {
  std::vector<std::string> names = {"readme.txt", "README.TXT",
                                    "Long File Name.html", "data"};
  for (int i = 0; i < 2000; ++i) {
    names.push_back("longfilename" + std::to_string(i) + ".html");
  }
  const std::vector<std::string> shorts = AssignShortNames(names);
  ASSERT_EQ(shorts.size(), names.size());
  EXPECT_EQ(shorts[1], "README.TXT");  // the upper-case name keeps its own
  EXPECT_EQ(shorts[0].substr(0, 7), "README~");
  EXPECT_EQ(shorts[3], "DATA");
  std::set<std::string> unique(shorts.begin(), shorts.end());
  EXPECT_EQ(unique.size(), shorts.size());
  for (const std::string& s : shorts) {
    EXPECT_TRUE(FitsShortName(s)) << s;
    EXPECT_EQ(UpperAscii(s), s);
  }
  // The same names in another order get the same short names.
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<std::string> again = AssignShortNames(reversed);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(again[names.size() - 1 - i], shorts[i]) << names[i];
  }
}

TEST(DosNames, AnAliasDependsOnItsOwnNameAlone) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> shorts;
  } cases[] = {
      {{"Long File Name.html"}, {"LONGFI~2.HTM"}},
      {{"a long name.text", "Long File Name.html"},
       {"ALONGN~3.TEX", "LONGFI~2.HTM"}},
      // The upper-case 8.3 name keeps its own; its twin in another case
      // takes an alias.
      {{"readme.txt", "README.TXT"}, {"README~2.TXT", "README.TXT"}},
      // An 8.3 name that looks like an alias keeps it; the name that wanted
      // it takes the hashed form.
      {{"Long File Name.html", "LONGFI~2.HTM"},
       {"LOF519~1.HTM", "LONGFI~2.HTM"}},
      // Two names that want the same familiar alias: the first in byte
      // order keeps it.
      {{"report 0005.txt", "report 0001.txt"},
       {"RE678E~1.TXT", "REPORT~1.TXT"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignShortNames(c.names), c.shorts) << c.names.front();
  }
}

// From ~10 on the hashed form's basis is cut to five characters, so names
// of two hashes (here 1230h and 1231h, thirteen and eleven names without
// a familiar alias) ask for the same ZZ123~10.TXT and on: each goes to the
// first that asks, and no two names share one.
TEST(DosNames, CutHashedAliasesOfTwoHashesStayDistinct) {
  const int numbers[] = {137756, 145134, 231749, 284076, 323916, 407357,
                         446976, 557803, 654668, 679691, 801079, 921170,
                         934886, 969595, 26857,  100724, 132253, 146483,
                         163508, 182041, 190444, 255534, 369558, 381100,
                         412347, 490750, 491637, 513728};
  std::vector<std::string> names;
  for (int number : numbers) {
    names.push_back("zzzzzz " + std::to_string(number) + ".txt");
  }
  const std::vector<std::string> shorts = AssignShortNames(names);
  EXPECT_EQ(std::set<std::string>(shorts.begin(), shorts.end()).size(),
            names.size());
  EXPECT_EQ(shorts[1], "ZZ1230~1.TXT");   // zzzzzz 145134.txt
  EXPECT_EQ(shorts[10], "ZZ123~10.TXT");  // zzzzzz 801079.txt
  EXPECT_EQ(shorts[13], "ZZ123~13.TXT");  // zzzzzz 969595.txt
  EXPECT_EQ(shorts[17], "ZZ1231~1.TXT");  // zzzzzz 146483.txt
  EXPECT_EQ(shorts[26], "ZZ123~14.TXT");  // zzzzzz 491637.txt
  EXPECT_EQ(shorts[27], "ZZ123~15.TXT");  // zzzzzz 513728.txt
}

// The names report 0001.txt to report 2000.txt, and the aliases of some.
std::vector<std::string> ReportNames() {
  std::vector<std::string> names;
  for (int i = 1; i <= 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "report %04d.txt", i);
    names.push_back(name);
  }
  return names;
}

TEST(DosNames, ANewNameMovesNoAliasButOneItCollidesWith) {
  const std::vector<std::string> names = ReportNames();
  const std::vector<std::string> before = AssignShortNames(names);
  EXPECT_EQ(before[0], "REPORT~1.TXT");  // report 0001.txt
  EXPECT_EQ(before[1], "REPORT~2.TXT");
  EXPECT_EQ(before[2], "REPORT~3.TXT");
  EXPECT_EQ(before[3], "REPORT~4.TXT");
  EXPECT_EQ(before[4], "RE678E~1.TXT");  // report 0005.txt
  EXPECT_EQ(before[1233], "REAB32~1.TXT");
  EXPECT_EQ(before[1999], "REB954~1.TXT");
  EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(),
            names.size());

  struct Case {
    const char* added;
    const char* its_alias;
    int moved_index;  // -1: none moves
    const char* moved_to;
  } cases[] = {
      {"report 2001.txt", "RE1E25~1.TXT", -1, ""},
      {"report 1000a.txt", "RE0430~1.TXT", -1, ""},
      // Wants REPORT~4.TXT and comes first in byte order: only the name
      // that held it moves.
      {"report 0000.txt", "REPORT~4.TXT", 3, "REE2DC~1.TXT"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> grown = names;
    grown.insert(grown.begin() + 1000, c.added);
    std::vector<std::string> after = AssignShortNames(grown);
    EXPECT_EQ(after[1000], c.its_alias) << c.added;
    after.erase(after.begin() + 1000);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (static_cast<int>(i) == c.moved_index) {
        EXPECT_EQ(after[i], c.moved_to) << c.added;
      } else {
        EXPECT_EQ(after[i], before[i]) << c.added << " moved " << names[i];
      }
    }
  }
}

TEST(DosNames, AGoneNameMovesNoAliasButOneThatWantedItsOwn) {
  const std::vector<std::string> names = ReportNames();
  const std::vector<std::string> before = AssignShortNames(names);
  struct Case {
    std::size_t removed;
    int moved_index;  // -1: none moves
    const char* moved_to;
  } cases[] = {
      {499, -1, ""},           // report 0500.txt had a hashed alias
      {0, 4, "REPORT~1.TXT"},  // report 0005.txt wanted REPORT~1.TXT
  };
  for (const Case& c : cases) {
    std::vector<std::string> shrunk = names;
    shrunk.erase(shrunk.begin() + static_cast<std::ptrdiff_t>(c.removed));
    std::vector<std::string> after = AssignShortNames(shrunk);
    after.insert(after.begin() + static_cast<std::ptrdiff_t>(c.removed), "");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i == c.removed) continue;
      if (static_cast<int>(i) == c.moved_index) {
        EXPECT_EQ(after[i], c.moved_to) << c.removed;
      } else {
        EXPECT_EQ(after[i], before[i]) << c.removed << " moved " << names[i];
      }
    }
  }
}

TEST(DosNames, DirectoryMatchPrefersExactThenCaseThenAlias) {
  DirectoryNames names({"Makefile", "makefile", "Long File Name.html"});
  EXPECT_EQ(names.Match("makefile"), "makefile");
  EXPECT_EQ(names.Match("Makefile"), "Makefile");
  EXPECT_EQ(names.Match("MAKEFILE"), "Makefile");  // first in byte order
  const std::string alias = *names.ShortNameOf("Long File Name.html");
  EXPECT_EQ(names.Match(alias), "Long File Name.html");
  EXPECT_EQ(names.Match(UpperAscii("long file name.html")),
            "Long File Name.html");
  EXPECT_EQ(names.Match("NOPE"), std::nullopt);
}

TEST(DosNames, PackedShortNamesKeepTheirTextAndItsOrder) {
  // In the order of their bytes: characters below the point, the point,
  // digits, letters and those above them, names that are the start of
  // others, full eight and three.
  const std::vector<std::string> sorted = {
      "!",           "A",          "A!",           "A!.B",
      "A$",          "A'.~",       "A)",           "A-",
      "A-.C",        "A.B",        "A.B!",         "A.B0",
      "A.BC",        "A.BCD",      "A.B~",         "A0",
      "A0.B",        "A9999999",   "AB",           "ABCDEFGH",
      "ABCDEFGH.!",  "ABCDEFGH.I", "ABCDEFG~.XYZ", "A~",
      "A~B.C",       "Z",          "^_`{}~",       "~",
      "~~~~~~~~.~~~"};
  std::vector<std::uint64_t> keys;
  for (const std::string& name : sorted) {
    const std::optional<std::uint64_t> key = ShortNameKey(name);
    ASSERT_TRUE(key) << name;
    EXPECT_EQ(std::string_view(ShortNameOfKey(*key)), name);
    keys.push_back(*key);
  }
  for (std::size_t i = 1; i < keys.size(); ++i) {
    EXPECT_LT(keys[i - 1], keys[i]) << sorted[i - 1] << " " << sorted[i];
  }
  for (const char* refused : {"", ".", "A.", ".A", "a", "ABCDEFGHI", "A.BCDE",
                              "A.B.C", "A B", "A+B", "\xc3\xa9"}) {
    EXPECT_EQ(ShortNameKey(refused), std::nullopt) << refused;
  }
}

TEST(DosNames, SearchNamesMatchAsDosMatchesThem) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "MAKEFILE", true},
      {"*", "MAKEFILE", true},
      {"*", "README.TXT", false},
      {"*.", "MAKEFILE", true},
      {"*.", "README.TXT", false},
      {"*.TXT", "README.TXT", true},
      {"*.txt", "README.TXT", true},
      {"*.TXT", "README.TX", false},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"R*ME.TXT", "RANDOM.TXT", true},
      {"README.T*", "README.TXT", true},
      {"README.T*", "README", false},
      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
      {"README.TXT", "README.TXT", true},
      {"README.TXT", "README.DOC", false},
      {"*.T?T", "A.TXT", true},
      {"????????.???", "A", true},
      {"", "A", false},
      {"A.B.C", "A.B", false},
      {"A+B", "A", false},
  };
  for (const Case& c : cases) {
    std::optional<std::string> search = ParseSearchName(c.pattern);
    const bool matches = search && MatchesSearchName(*search, c.name);
    EXPECT_EQ(matches, c.matches) << c.pattern << " vs " << c.name;
  }
  EXPECT_EQ(ParseSearchName("*.*"), std::string(11, '?'));
  EXPECT_EQ(ParseSearchName("ab*.t"), "AB??????T  ");
}

}  // namespace
}  // namespace tev::dos
