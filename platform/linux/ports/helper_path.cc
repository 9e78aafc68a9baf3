// Finding tev's helper programs.
#include "platform/linux/ports/helper_path.h"

#include <errno.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "platform/error.h"
#include "platform/host_note.h"
#include "platform/linux/ports/host_device.h"

#ifndef TEV_HELPER_DIR
// Builds a helper's path from the running program's own path and this directory, checks that it
// can be executed, and words the note when it cannot. Replacement paths set by ScopedHelper sit in
// one static map that HelperPath asks first, and they are used as given. The map has no lock, so
// it must not be changed while another thread looks up a helper.
#define TEV_HELPER_DIR "../libexec/tev"
#endif

namespace tev {
namespace {

// The std::less<> comparison lets find take a string_view without building a string.
std::map<std::string, std::string, std::less<>>& Overrides() {
  static std::map<std::string, std::string, std::less<>> paths;
  return paths;
}

}  // namespace

std::string HelperPath(std::string_view name) {
  if (auto it = Overrides().find(name); it != Overrides().end()) {
    return it->second;
  }
  std::array<char, 4096> self{};
  // readlink gives the length and writes no closing null, so the string below is built from that
  // length.
  ssize_t size = readlink("/proc/self/exe", self.data(), self.size() - 1);
  // Never a path relative to the working directory, which another user
  // may own.
  if (size <= 0 || self[0] != '/') return {};
  std::string path(self.data(), static_cast<std::size_t>(size));
  // Cuts after the last slash: "/usr/bin/tev" leaves "/usr/bin/", and the default directory then
  // gives "/usr/bin/../libexec/tev/tev-net".
  path.erase(path.rfind('/') + 1);
  path += TEV_HELPER_DIR;
  path += '/';
  path.append(name);
  return path;
}

std::string FindHelper(std::string_view where, std::string_view name,
                       std::string_view kind, std::string_view package) {
  std::string helper = HelperPath(name);
  if (helper.empty()) {
    RaiseHostFailure(
        kErrorDeviceUnavailable,
        HostFailureNote(where, "cannot find the " + std::string(kind) +
                                   ": /proc/self/exe does not name tev's "
                                   "own program"));
  }
  // An early check for a clear note. Starting the program can still fail later, and the DNS-SD
  // port reports that through RaiseMissingHelper too.
  if (access(helper.c_str(), X_OK) != 0) {
    RaiseMissingHelper(where, kind, helper, errno, package);
  }
  return helper;
}

void RaiseMissingHelper(std::string_view where, std::string_view kind,
                        std::string_view helper, int err,
                        std::string_view package) {
  RaiseHostFailure(
      kErrorDeviceUnavailable,
      HostFailureNote(where,
                      "cannot run the " + std::string(kind) + " " +
                          NormalPath(helper) + ": " + std::strerror(err),
                      "install tev's package again (the helper needs the "
                      "package " +
                          std::string(package) + ")"));
}

// Works on the text alone and never asks the file system: "/usr/bin/../libexec/tev" becomes
// "/usr/libexec/tev".
std::string NormalPath(std::string_view path) {
  std::vector<std::string_view> parts;
  const bool absolute = path.starts_with('/');
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size()
                                                       : slash + 1);
    if (part.empty() || part == ".") continue;
    // A ".." takes back the part before it. With none to take back, it is kept in a relative path
    // ("../a" stays) and dropped at the root ("/../a" becomes "/a").
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !absolute) {
      parts.push_back(part);
    }
  }
  std::string normal = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) normal += '/';
    normal.append(parts[i]);
  }
  return normal.empty() ? "." : normal;
}

ScopedHelper::ScopedHelper(std::string_view name, std::string path)
    : name_(name) {
  // The path replaced is kept so that overrides of one name can nest; they must end in the reverse
  // order of their start.
  if (auto it = Overrides().find(name); it != Overrides().end()) {
    previous_ = it->second;
  }
  Overrides()[name_] = std::move(path);
}

ScopedHelper::~ScopedHelper() {
  if (previous_) {
    Overrides()[name_] = *previous_;
  } else {
    Overrides().erase(name_);
  }
}

}  // namespace tev
