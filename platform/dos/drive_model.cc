// Drives, current directories and DOS path resolution over the host tree.
#include "platform/dos/drive_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/host_dos.h"

namespace tev::dos {
namespace {

// A host directory below the root as its list of host names.
using HostComponents = std::vector<std::string>;

// The drive state shared by the whole process. Until ready is set, c_directory does not yet
// reflect the host's working directory, so code reads it through Drives(), not State().
struct DriveState {
  bool ready = false;
  int current = kDriveC;
  HostComponents c_directory;
};

DriveState& State() {
  static DriveState state;
  return state;
}

// Splits at each '/' and drops empty parts and ".", so "/home//a/." gives {home, a}. A ".." is
// kept as an ordinary part.
HostComponents SplitHostPath(std::string_view path) {
  HostComponents parts;
  std::size_t start = 0;
  // The bound includes path.size(), where the last part is empty and dropped. start then becomes
  // size + 1, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

HostComponents HostWorkingDirectory() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small, so it is doubled and the call repeated. On any other
    // error the empty list is returned, which stands for the host root.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  // c_str() ends the path at the NUL that getcwd wrote, which leaves out the unused rest of the
  // buffer.
  return SplitHostPath(buffer.c_str());
}

// Fills the state from the host's working directory at the first use, and again at the first use
// after ready has been cleared.
DriveState& Drives() {
  DriveState& state = State();
  if (!state.ready) {
    state.ready = true;
    state.current = kDriveC;
    state.c_directory = HostWorkingDirectory();
  }
  return state;
}

std::string JoinHost(const HostComponents& parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& part : parts) {
    path += '/';
    path += part;
  }
  return path;
}

std::string ChildPath(const HostComponents& parts, std::string_view name) {
  // The root is left empty here because JoinHost would give "/" for it, and the name would come
  // out as "//name".
  std::string path = parts.empty() ? std::string() : JoinHost(parts);
  path += '/';
  path += name;
  return path;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as a directory.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host name in directory `parts` that the DOS component `name` stands
// for, or nothing.
std::optional<std::string> MatchComponent(const HostComponents& parts,
                                          std::string_view name) {
  // A wildcard stands for no single entry, so it is refused before '*' or '?', both legal in host
  // names, can match a host file literally.
  if (name.empty() || HasWildcard(name)) return std::nullopt;
  struct stat st;
  // An exact host name is settled by one lstat, without listing the directory. As lstat does not
  // follow links, a link whose target is gone is still found.
  if (lstat(ChildPath(parts, name).c_str(), &st) == 0) return std::string(name);
  std::optional<DirectoryNames> names = DirectoryNames::Read(JoinHost(parts));
  if (!names) return std::nullopt;
  if (auto found = names->Match(name)) return found;
  // DOS reads "NAME." as "NAME" with no extension.
  const std::size_t last = name.find_last_not_of('.');
  // Reached only after the name as written has failed, so a host name that really ends in a point
  // is preferred. All points at the end are cut, not just one; a name made only of points gives
  // npos and matches nothing.
  if (last != std::string_view::npos && last + 1 < name.size()) {
    return names->Match(name.substr(0, last + 1));
  }
  return std::nullopt;
}

struct ParsedPath {
  int drive = kDriveC;
  bool from_root = false;
  std::vector<std::string> components;  // as written, without empties
  bool trailing_separator = false;
};

// Takes a path apart without looking at the host's files. "C:\A\\B\" gives drive C, from_root, the
// components {A, B} and trailing_separator.
DosResult<ParsedPath> ParseDosPath(std::string_view dos_path) {
  ParsedPath parsed;
  DosResult<int> drive = DriveOfPath(dos_path);
  if (!drive.ok()) return DosResult<ParsedPath>::Failure(drive.error());
  parsed.drive = *drive;
  if (dos_path.size() >= 2 && dos_path[1] == ':') dos_path.remove_prefix(2);
  // Tested after the drive prefix is gone, so "C:\A" starts at the root while "C:A" starts at the
  // current directory.
  parsed.from_root = !dos_path.empty() && IsSeparator(dos_path.front());
  parsed.trailing_separator = !dos_path.empty() && IsSeparator(dos_path.back());
  std::size_t start = 0;
  while (start < dos_path.size()) {
    std::size_t end = start;
    while (end < dos_path.size() && !IsSeparator(dos_path[end])) ++end;
    if (end > start) {
      parsed.components.emplace_back(dos_path.substr(start, end - start));
    }
    start = end + 1;
  }
  return parsed;
}

// Walks `names` from `start` as directories: "." stays, ".." goes up but not
// above the root, anything else must be an existing directory (else 3).
DosResult<HostComponents> WalkDirectories(HostComponents start,
                                          const std::vector<std::string>& names,
                                          std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = names[i];
    if (name == ".") continue;
    if (name == "..") {
      // This goes up by the path as written: after a symbolic link, ".." leads back to the
      // directory that holds the link, not to the parent of its target.
      if (!start.empty()) start.pop_back();
      continue;
    }
    std::optional<std::string> host = MatchComponent(start, name);
    // A name that exists but is not a directory fails just as a missing one does, since the walk
    // could not go on below it.
    if (!host || !IsHostDirectory(ChildPath(start, *host))) {
      return DosResult<HostComponents>::Failure(kDosPathNotFound);
    }
    start.push_back(std::move(*host));
  }
  return start;
}

HostComponents StartOf(const ParsedPath& parsed) {
  return parsed.from_root ? HostComponents{} : Drives().c_directory;
}

// The directory a path names when it names one by its form (ends with a
// separator, is a bare drive, ends with "." or ".."); nothing otherwise.
std::optional<DosResult<HostComponents>> DirectoryByForm(
    const ParsedPath& parsed) {
  const auto& names = parsed.components;
  if (names.empty() || parsed.trailing_separator || names.back() == "." ||
      names.back() == "..") {
    return WalkDirectories(StartOf(parsed), names, names.size());
  }
  return std::nullopt;
}

DosResult<HostComponents> ResolveComponents(std::string_view dos_path,
                                            FinalComponent final_component) {
  using Result = DosResult<HostComponents>;
  // Without this test an empty path would parse to no components, and DirectoryByForm would take
  // it for the current directory.
  if (dos_path.empty()) return Result::Failure(kDosPathNotFound);
  DosResult<ParsedPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return Result::Failure(parsed.error());
  if (auto directory = DirectoryByForm(*parsed)) return *directory;
  const auto& names = parsed->components;
  // DirectoryByForm has already taken the paths without components, so names is not empty here and
  // size() - 1 cannot wrap around. The last name is left out of the walk because it may be a file
  // or may not exist.
  Result parent = WalkDirectories(StartOf(*parsed), names, names.size() - 1);
  if (!parent.ok()) return parent;
  HostComponents parts = std::move(parent.value());
  const std::string& last = names.back();
  if (HasWildcard(last)) return Result::Failure(kDosPathNotFound);
  if (std::optional<std::string> host = MatchComponent(parts, last)) {
    parts.push_back(std::move(*host));
    return parts;
  }
  if (final_component == FinalComponent::kMustExist) {
    return Result::Failure(kDosFileNotFound);
  }
  // A name that matches nothing is added in the case the caller wrote it, and only its parent
  // directories are known to exist.
  parts.push_back(last);
  return parts;
}

std::string ShortNameIn(const HostComponents& parent, const std::string& name) {
  // An 8.3 name in upper case keeps its name whatever else the directory
  // holds; only other names need the directory's other names.
  if (FitsShortName(name) && UpperAscii(name) == name) return name;
  if (std::optional<DirectoryNames> names =
          DirectoryNames::Read(JoinHost(parent))) {
    if (auto short_name = names->ShortNameOf(name)) return *short_name;
  }
  return FitsShortName(name)
             ? UpperAscii(name)
             : AliasWithNumber(name, 1 + static_cast<int>(AliasHash(name) % 9));
}

}  // namespace

int CurrentDrive() { return Drives().current; }

bool DriveExists(int drive) { return drive == kDriveC; }

bool SetCurrentDrive(int drive) {
  if (!DriveExists(drive)) return false;
  Drives().current = drive;
  return true;
}

DosResult<int> DriveOfPath(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return CurrentDrive();
  const char letter = dos_path[0];
  // Stays -1 for a character that is no letter, as in "1:", so that DriveExists refuses it.
  int drive = -1;
  if (letter >= 'A' && letter <= 'Z') drive = letter - 'A';
  if (letter >= 'a' && letter <= 'z') drive = letter - 'a';
  if (!DriveExists(drive)) return DosResult<int>::Failure(kDosInvalidDrive);
  return drive;
}

DosResult<std::string> CurrentHostDirectory(int drive) {
  if (!DriveExists(drive)) {
    return DosResult<std::string>::Failure(kDosInvalidDrive);
  }
  return JoinHost(Drives().c_directory);
}

// The result has neither a drive nor a leading backslash, and is empty at the root. parent grows
// along with the walk, so each part gets its short name from the directory that holds it.
DosResult<std::string> CurrentDirectory(int drive) {
  if (!DriveExists(drive)) {
    return DosResult<std::string>::Failure(kDosInvalidDrive);
  }
  const HostComponents& parts = Drives().c_directory;
  std::string dos_path;
  HostComponents parent;
  for (const std::string& part : parts) {
    if (!dos_path.empty()) dos_path += '\\';
    dos_path += ShortNameIn(parent, part);
    parent.push_back(part);
  }
  return dos_path;
}

DosStatus ChangeDirectory(std::string_view dos_path) {
  DosResult<HostComponents> target =
      ResolveComponents(dos_path, FinalComponent::kMustExist);
  if (!target.ok()) {
    // A missing last component comes back as file not found, but to a caller changing directory it
    // is a path error, so every failure except an invalid drive becomes path not found.
    return {target.error() == kDosInvalidDrive ? kDosInvalidDrive
                                               : kDosPathNotFound};
  }
  const std::string host = JoinHost(*target);
  if (!IsHostDirectory(host)) return {kDosPathNotFound};
  DosResult<int> drive = DriveOfPath(dos_path);
  // The drive can be read without a check because ResolveComponents has already parsed it from the
  // same path. The host's own working directory moves along with the current drive, and
  // c_directory is changed only after that has succeeded, so a failure leaves both as they were.
  if (*drive == CurrentDrive() && chdir(host.c_str()) != 0) {
    return {kDosPathNotFound};
  }
  Drives().c_directory = std::move(target.value());
  return {};
}

DosResult<std::string> ResolvePath(std::string_view dos_path,
                                   FinalComponent final_component) {
  DosResult<HostComponents> parts =
      ResolveComponents(dos_path, final_component);
  if (!parts.ok()) return DosResult<std::string>::Failure(parts.error());
  return JoinHost(*parts);
}

// Resolves the directory part alone and hands back the last component as written, so it may hold
// wildcards or name nothing that exists. For "C:\A\*.TXT" the walk covers A, and final_name is
// "*.TXT". After a trailing separator all components are walked and final_name is not set.
DosResult<SplitDosPath> ResolveDirectoryOf(std::string_view dos_path) {
  using Result = DosResult<SplitDosPath>;
  if (dos_path.empty()) return Result::Failure(kDosPathNotFound);
  DosResult<ParsedPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return Result::Failure(parsed.error());
  const auto& names = parsed->components;
  SplitDosPath split;
  split.drive = parsed->drive;
  std::size_t walk = names.size();
  if (!names.empty() && !parsed->trailing_separator) {
    split.final_name = names.back();
    --walk;
  }
  DosResult<HostComponents> directory =
      WalkDirectories(StartOf(*parsed), names, walk);
  if (!directory.ok()) return Result::Failure(directory.error());
  split.host_directory = JoinHost(*directory);
  return split;
}

DosResult<std::string> LoadDosPath(FarPointer text) {
  // One byte more than the limit is asked for, so that a path of exactly kMaxDosPathBytes can be
  // told from a longer one, which is refused instead of being cut.
  std::string path = Memory().LoadAsciiz(text, kMaxDosPathBytes + 1);
  if (path.size() > kMaxDosPathBytes) {
    return DosResult<std::string>::Failure(kDosPathNotFound);
  }
  return path;
}

void ResetDrives() {
  State().ready = false;
  // Reads the host's working directory at once, so a later chdir made elsewhere does not change
  // what this reset took up.
  Drives();
}

}  // namespace tev::dos
