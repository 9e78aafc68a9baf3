// Resolves any DOS path from inside a small directory tree. Whatever the
// path, the resolver must not crash, and a path it resolves must be an
// absolute, plain host path that went up no further than the path's ".."
// components allow, never above the drive's root: the directories it kept
// of its start are exactly the ones that no ".." took away.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/dos/drive_model.h"

namespace {

std::string& FixtureRoot() {
  static std::string root;
  return root;
}

void RemoveFixture() {
  std::error_code ignored;
  std::filesystem::remove_all(FixtureRoot(), ignored);
}

void Touch(const std::string& path) {
  if (FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
}

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/dos_path_fuzz.XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  FixtureRoot() = pattern;
  std::atexit(RemoveFixture);
  const std::string root = pattern;
  for (const char* dir : {"/one", "/one/two", "/one/two/three",
                          "/one/Long Directory Name", "/one/two/a.b.c"}) {
    mkdir((root + dir).c_str(), 0755);
  }
  Touch(root + "/one/two/readme.txt");
  Touch(root + "/one/two/README.TXT");
  Touch(root + "/one/two/.hidden");
  if (chdir((root + "/one/two").c_str()) != 0) std::abort();
  tev::dos::ResetDrives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // DOS takes a path up to its NUL.
  std::string_view path(reinterpret_cast<const char*>(data), size);
  path = path.substr(0, path.find('\0'));

  const std::vector<std::string> start =
      SplitHost(*tev::dos::CurrentHostDirectory(tev::dos::kDriveC));

  // The lexical walk: how deep the result must be, and how many of the
  // start's directories it must keep.
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  const bool from_root = !rest.empty() && IsSeparator(rest.front());
  std::size_t depth = from_root ? 0 : start.size();
  std::size_t kept = depth;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(i, end - i);
    if (name == "..") {
      if (depth > 0) --depth;
      if (depth < kept) kept = depth;
    } else if (!name.empty() && name != ".") {
      ++depth;
    }
    i = end + 1;
  }

  for (auto final_component : {tev::dos::FinalComponent::kMustExist,
                               tev::dos::FinalComponent::kMayBeNew}) {
    tev::dos::DosResult<std::string> resolved =
        tev::dos::ResolvePath(path, final_component);
    if (!resolved.ok()) {
      std::uint16_t error = resolved.error();
      if (error != 2 && error != 3 && error != 0x0F) std::abort();
      continue;
    }
    const std::string& host = *resolved;
    if (host.empty() || host.front() != '/') std::abort();
    if (host.find("//") != std::string::npos) std::abort();
    const std::vector<std::string> parts = SplitHost(host);
    for (const std::string& part : parts) {
      if (part == "." || part == "..") std::abort();
    }
    if (parts.size() != depth) std::abort();
    for (std::size_t k = 0; k < kept; ++k) {
      if (parts[k] != start[k]) std::abort();
    }
    struct stat info;
    if (final_component == tev::dos::FinalComponent::kMustExist &&
        lstat(host.c_str(), &info) != 0) {
      std::abort();
    }
  }
  return 0;
}
