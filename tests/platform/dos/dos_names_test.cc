// 8.3 names, aliases and DOS search names.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <set>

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
  // A lone long name takes the number its hash gives.
  const std::string lone = "Long File Name.html";
  EXPECT_EQ(AssignShortNames({lone})[0],
            AliasWithNumber(lone, 1 + static_cast<int>(AliasHash(lone) % 9)));
}

TEST(DosNames, AnAliasNeverTakesARealShortName) {
  const std::string lone = "Long File Name.html";
  const std::string natural =
      AliasWithNumber(lone, 1 + static_cast<int>(AliasHash(lone) % 9));
  const std::vector<std::string> shorts = AssignShortNames({lone, natural});
  EXPECT_EQ(shorts[1], natural);
  EXPECT_NE(shorts[0], natural);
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
