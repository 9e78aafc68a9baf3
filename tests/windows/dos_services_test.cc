// The utility library over the Windows host's DOS services, on Wine's own
// drives: find first/next by the volume's short names with hidden entries
// left out, attributes through the file system, each drive's own current
// directory, and free space.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "utility/drives.h"
#include "utility/file_attrs.h"
#include "utility/file_search.h"

namespace tev {
namespace {

// Runs the drive, attribute and search functions against real files in a folder made for each
// test, and compares their answers with what the Win32 calls report. The fixture makes that folder
// the current directory, so tests can pass bare names and patterns such as "*.TXT". Make creates
// files by full path, and Find gathers a whole search into a vector. The current directory belongs
// to the process, so TearDown restores it before it empties and removes the folder.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class DosServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's folder.
    folder_ =
        std::wstring(temp) + L"tevdos" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    saved_ = current;
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  }
  void TearDown() override {
    // Windows does not remove a directory that is still a process's current one, so leaving it
    // comes first.
    SetCurrentDirectoryW(saved_.c_str());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    while (search != INVALID_HANDLE_VALUE) {
      const std::wstring path = folder_ + L"\\" + found.cFileName;
      // DeleteFileW refuses a read-only file, and the attribute test leaves A.TXT read-only or
      // hidden depending on how far it got.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
      if (!FindNextFileW(search, &found)) break;
    }
    // An open search keeps a handle on the folder, so it is closed before the folder is removed.
    FindClose(search);
    RemoveDirectoryW(folder_.c_str());
  }
  void Make(const std::wstring& name, std::string_view bytes,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE,
                              0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
    CloseHandle(file);
  }
  // The volume's own short name of an entry of the folder.
  std::string ShortName(const std::wstring& name) {
    wchar_t short_path[MAX_PATH];
    GetShortPathNameW((folder_ + L"\\" + name).c_str(), short_path, MAX_PATH);
    std::wstring path = short_path;
    // Keeps what follows the last backslash; the next step narrows it one character at a time,
    // which holds for plain ASCII names only.
    path = path.substr(path.rfind(L'\\') + 1);
    std::string narrow(path.begin(), path.end());
    // Upper case is made by hand for a to z: 'a' is 97, and 97 - 32 is 65, 'A'.
    std::transform(narrow.begin(), narrow.end(), narrow.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return narrow;
  }
  std::vector<FileEntry> Find(const std::string& pattern) {
    std::vector<FileEntry> entries;
    std::string record;
    std::int16_t status = 0;
    // A status of 0 means that record holds an entry, so it is decoded before the next call reuses
    // the same string. A first call with any other status skips the body and gives an empty
    // vector.
    for (FindFirstEntry(pattern, record, status); status == 0;
         FindNextEntry(record, status)) {
      FileEntry entry;
      DecodeFindRecord(record, entry);
      entries.push_back(entry);
    }
    return entries;
  }

  std::wstring folder_;
  std::wstring saved_;
};

TEST_F(DosServicesTest, FindGivesShortNamesSizesAndLeavesHiddenEntriesOut) {
  Make(L"A.TXT", "a");
  Make(L"B.DOC", "bb");
  Make(L"H.TXT", "h");
  // H.TXT matches the pattern "*.TXT", so only its hidden attribute can keep it out of the result.
  const std::wstring hidden = folder_ + L"\\H.TXT";
  SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  // Stops here if the volume did not keep the attribute, since the search result would then say
  // nothing about hidden entries.
  ASSERT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  Make(L"long file name.txt", "long");
  std::vector<std::string> names;
  for (const FileEntry& entry : Find("*.TXT")) {
    names.push_back(Trimmed(entry.EntryName));
    if (names.back() == "A.TXT") {
      EXPECT_EQ(entry.EntrySize, 1);
      // 0x10 is the directory bit, which a plain file must not carry.
      EXPECT_EQ(entry.EntryAttr & 0x10, 0);
      EXPECT_GE(entry.EntryYear, 2024);
    }
  }
  // The test does not depend on the order in which the volume lists entries, so both lists are
  // sorted before they are compared.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"A.TXT",
                                       ShortName(L"long file name.txt")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // One expected name must hold a '~', which shows that the volume really made a short name for
  // the long one; it is looked for at both places because sorting decides where it lands.
  EXPECT_EQ(expected[1].find('~') != std::string::npos ||
                expected[0].find('~') != std::string::npos,
            true);
  EXPECT_TRUE(Find("*.XYZ").empty());
  EXPECT_EQ(Find("B.*").size(), 1u);
}

TEST_F(DosServicesTest, AttributesAreTheFileSystemsOwnBothWays) {
  Make(L"A.TXT", "a");
  FileAttrs set;
  set.AttrReadOnly = 1;
  set.AttrHidden = 1;
  set.AttrSystem = 1;
  set.AttrArchive = 0;
  SetFileAttrs("A.TXT", set);
  EXPECT_EQ(set.AttrError, 0);
  // The archive bit is kept as the file system keeps it (Wine shows it on
  // every file), so R, H and S are compared.
  const DWORD bits = GetFileAttributesW((folder_ + L"\\A.TXT").c_str());
  // The mask 0x07 is read-only 1, hidden 2 and system 4; the archive bit, 0x20, falls outside it.
  EXPECT_EQ(bits & 0x07, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM});
  // SetFileAttributesW replaces the whole set, so the read-only and system bits from the first
  // half are gone and the read must give 0, 1, 0, 1.
  SetFileAttributesW((folder_ + L"\\A.TXT").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  FileAttrs read;
  GetFileAttrs("A.TXT", read);
  EXPECT_EQ(read.AttrError, 0);
  EXPECT_EQ(read.AttrReadOnly, 0);
  EXPECT_EQ(read.AttrHidden, 1);
  EXPECT_EQ(read.AttrSystem, 0);
  EXPECT_EQ(read.AttrArchive, 1);
  FileAttrs missing;
  GetFileAttrs("NONE.TXT", missing);
  // 2 is the DOS code for a file not found.
  EXPECT_EQ(missing.AttrError, 2);
}

TEST_F(DosServicesTest, EachDriveKeepsItsOwnCurrentDirectory) {
  // Wine's Z: is the host's root; C: holds the test's folder.
  const std::string c_before = GetCurrentDir("C");
  ASSERT_EQ(GetCurrentDrive(), "C:");
  // Starts at a value other than 0, so the 0 checked below must come from ChangeDir.
  std::int16_t status = -1;
  ChangeDir("Z:\\TMP", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GetCurrentDrive(), "C:");
  EXPECT_EQ(GetCurrentDir("Z"), "Z:\\TMP");
  EXPECT_EQ(GetCurrentDir("C"), c_before);
  // Z: was given its directory while C: was current; selecting it must bring that directory back,
  // and returning to C: must find c_before untouched.
  SelectDrive("Z");
  EXPECT_EQ(GetCurrentDrive(), "Z:");
  EXPECT_EQ(GetCurrentDir(""), "Z:\\TMP");
  SelectDrive("C");
  EXPECT_EQ(GetCurrentDrive(), "C:");
  EXPECT_EQ(GetCurrentDir(""), c_before);
  ChangeDir("C:\\NO\\SUCH", status);
  // 3 is the DOS code for a path not found; the directory of C: was already checked above, before
  // this failing call.
  EXPECT_EQ(status, 3);
  EXPECT_EQ(GetCurrentDir("Q"), "");
}

TEST_F(DosServicesTest, FreeSpaceComesInDosGeometry) {
  DiskSpace space;
  GetDiskSpace("C", space);
  EXPECT_EQ(space.BytesPerSector, 512);
  EXPECT_GE(space.SectorsPerCluster, 1);
  // Checks a range rather than a value, because the cluster size depends on the volume the test
  // runs on.
  EXPECT_LE(space.SectorsPerCluster, 64);
  EXPECT_LE(space.FreeClusters, space.TotalClusters);
  DiskSpace none;
  GetDiskSpace("Q", none);
  // A drive that cannot be queried is told by -1 in SectorsPerCluster; the test counts on there
  // being no drive Q:.
  EXPECT_EQ(none.SectorsPerCluster, -1);
}

}  // namespace
}  // namespace tev
