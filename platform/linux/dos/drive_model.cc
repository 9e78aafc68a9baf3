// Drives, current directories and DOS path resolution over the host tree.
#include "platform/linux/dos/drive_model.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/dos_names.h"
#include "platform/linux/dos/host_directory.h"
#include "platform/linux/dos/host_dos.h"

namespace tev::dos {

std::string HostPath::AccessPath() const {
  if (path.size() < PATH_MAX) return path;
  std::string access = "/proc/self/fd/" + std::to_string(dir_fd());
  if (name != ".") access += "/" + name;
  return access;
}

namespace {

// A host directory below the root as its list of host names.
using HostComponents = std::vector<std::string>;

constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A directory reached by a walk: its host names from the root, and the
// directory open.
struct Location {
  HostComponents parts;
  HostDirectoryRef directory;
};

HostDirectoryRef Adopt(int fd) {
  if (fd < 0) return nullptr;
  return std::make_shared<const HostDirectory>(fd);
}

// Opens the directory at `parts` name by name from the root, so that no
// path the host has to take whole grows with the depth.
HostDirectoryRef OpenComponents(const HostComponents& parts) {
  int fd = open("/", kDirectoryFlags);
  for (const std::string& part : parts) {
    if (fd < 0) return nullptr;
    const int next = openat(fd, part.c_str(), kDirectoryFlags);
    close(fd);
    fd = next;
  }
  return Adopt(fd);
}

struct DriveState {
  int current = kDriveC;
  Location c_directory;
  // Why drive C: has no current directory: the host's error when its
  // working directory could not be opened.
  int c_directory_error = 0;
};

// The DOS error for a host directory that could not be opened with
// `error`: 4 (too many open files) when no descriptor was free, else 3.
std::uint16_t UnopenedDirectoryError(int error) {
  return error == EMFILE || error == ENFILE ? kDosTooManyOpenFiles
                                            : kDosPathNotFound;
}

HostComponents SplitHostPath(std::string_view path) {
  HostComponents parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// The working directory (at any depth: the C library walks up itself when
// the kernel's answer would be too long). Without one that has a path (it
// was removed, or lies outside the process's root) there is no current
// directory: a relative path then names nothing, rather than a file of
// the root. `error` gets the host's reason when there is none.
Location HostWorkingDirectory(int& error) {
  error = ENOENT;
  std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), std::free);
  if (cwd == nullptr || cwd.get()[0] != '/') return {{}, nullptr};
  HostDirectoryRef here = Adopt(open(".", kDirectoryFlags));
  HostComponents parts = SplitHostPath(cwd.get());
  if (here == nullptr) here = OpenComponents(parts);
  if (here == nullptr) error = errno;
  return {std::move(parts), std::move(here)};
}

// The drives as a program starts with them: C: current, in the host's
// working directory.
DriveState StartingDrives() {
  DriveState state;
  state.c_directory = HostWorkingDirectory(state.c_directory_error);
  return state;
}

// The layer's drive state, made on first use.
DriveState& Drives() {
  static DriveState state = StartingDrives();
  return state;
}

// Drive C:'s current directory, null when it has none. A program that
// started with no descriptor free opens its working directory as soon as
// one is.
const Location& CurrentLocation() {
  DriveState& drives = Drives();
  if (drives.c_directory.directory == nullptr &&
      UnopenedDirectoryError(drives.c_directory_error) ==
          kDosTooManyOpenFiles) {
    drives.c_directory = HostWorkingDirectory(drives.c_directory_error);
  }
  return drives.c_directory;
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
  std::string path = parts.empty() ? std::string() : JoinHost(parts);
  path += '/';
  path += name;
  return path;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool Exists(int dir_fd, const std::string& name) {
  struct stat st;
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Directory bytes (as the host reports a directory's size) per name probed
// when a name is looked for in all its spellings: a directory bigger than
// this many bytes for each spelling costs more to read than the spellings
// do to try one by one.
constexpr long long kDirectoryBytesPerProbe = 128;
constexpr int kMostProbedLetters = 16;

// The host name that differs from `name` only in letter case, the first in
// byte order when there are several. A big directory is not read: the
// spellings are tried in byte order instead (upper case sorts first).
std::optional<std::string> FoldedHostName(int dir_fd, std::string_view name) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsAsciiLetter(name[i])) letters.push_back(i);
  }
  if (letters.empty()) return std::nullopt;
  struct stat st;
  if (letters.size() <= kMostProbedLetters && fstat(dir_fd, &st) == 0 &&
      (1LL << letters.size()) * kDirectoryBytesPerProbe <= st.st_size) {
    std::string spelling(name);
    const std::uint32_t count = std::uint32_t{1} << letters.size();
    for (std::uint32_t lower = 0; lower < count; ++lower) {
      for (std::size_t j = 0; j < letters.size(); ++j) {
        const bool small = (lower >> (letters.size() - 1 - j)) & 1;
        char& c = spelling[letters[j]];
        c = static_cast<char>(small ? (c | 0x20) : (c & ~0x20));
      }
      if (Exists(dir_fd, spelling)) return spelling;
    }
    return std::nullopt;
  }
  std::optional<std::string> folded;
  ForEachHostName(dir_fd, [&](std::string_view host) {
    if (EqualsIgnoringCase(host, name) && (!folded || host < *folded)) {
      folded = std::string(host);
    }
    return true;
  });
  return folded;
}

// A name other than the exact host name: one equal but for case, then an
// alias (only a name with '~' may be one, and only then are the
// directory's short names worked out).
std::optional<std::string> LookUpName(int dir_fd, std::string_view name) {
  if (auto folded = FoldedHostName(dir_fd, name)) return folded;
  if (!MayBeAlias(name)) return std::nullopt;
  std::optional<DirectoryNames> names = ReadDirectoryNamesAt(dir_fd);
  if (!names) return std::nullopt;
  return names->Match(name);
}

// The component as DOS reads it: the name cut to eight characters and the
// extension to three, and the blanks that then end either field dropped,
// since they are the fill of DOS's 8.3 form: "REPORTS8XYZ" is "REPORTS8",
// "NAME." is "NAME", "README .TXT" and "README.TXT " are "README.TXT". A
// name that starts with a point is left as it stands.
std::string CutToShortForm(std::string_view name) {
  const std::size_t point = name.find('.');
  if (point == 0) return std::string(name);
  const auto unfilled = [](std::string_view field) {
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return field;
  };
  std::string cut(unfilled(name.substr(0, std::min<std::size_t>(point, 8))));
  if (point != std::string_view::npos) {
    const std::string_view extension = unfilled(name.substr(point + 1, 3));
    if (!extension.empty()) {
      cut += '.';
      cut += extension;
    }
  }
  return cut;
}

// How far a component is looked up: an existing object may be reached by
// DOS's 8.3 cut of its name; a name that is to be created or replaced only
// as written, so that the cut of a new long name never lands on another
// file ("LONGNAME_V2.TXT" cut to "LONGNAME.TXT").
enum class CutLookup { kAllowed, kNotForNewNames };

// The host name in the directory `dir_fd` that the DOS component `name`
// stands for: the host entry as written (in any letter case, or as an
// alias); failing that, DOS's reading of it: 3 for a name DOS refuses,
// else the entry of its 8.3 cut (unless `cut` says no); 2 when nothing
// matches.
DosResult<std::string> MatchComponent(
    int dir_fd, std::string_view name,
    CutLookup cut_lookup = CutLookup::kAllowed) {
  using Result = DosResult<std::string>;
  if (name.empty() || HasWildcard(name)) {
    return Result::Failure(kDosFileNotFound);
  }
  std::string exact(name);
  if (Exists(dir_fd, exact)) return exact;
  // A directory the user may not search: nothing in it can be named.
  if (errno == EACCES) return Result::Failure(kDosAccessDenied);
  if (auto found = LookUpName(dir_fd, name)) return *found;
  if (DosRefusesName(name)) return Result::Failure(kDosPathNotFound);
  const std::string cut = CutToShortForm(name);
  if (cut != name && cut_lookup == CutLookup::kAllowed) {
    if (Exists(dir_fd, cut)) return cut;
    if (auto found = LookUpName(dir_fd, cut)) return *found;
  }
  return Result::Failure(kDosFileNotFound);
}

struct ParsedPath {
  int drive = kDriveC;
  bool from_root = false;
  std::vector<std::string> components;  // as written, without empties
  bool trailing_separator = false;
};

DosResult<ParsedPath> ParseDosPath(std::string_view dos_path) {
  ParsedPath parsed;
  DosResult<int> drive = DriveOfPath(dos_path);
  if (!drive.ok()) return drive.failure();
  parsed.drive = *drive;
  if (dos_path.size() >= 2 && dos_path[1] == ':') dos_path.remove_prefix(2);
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

// Walks `count` of `names` from `start` as directories, each of which must
// exist (else 3).
DosResult<Location> WalkDirectories(Location start,
                                    const std::vector<std::string>& names,
                                    std::size_t count) {
  using Result = DosResult<Location>;
  for (std::size_t i = 0; i < count; ++i) {
    DosResult<std::string> host =
        MatchComponent(start.directory->fd(), names[i]);
    if (!host.ok()) {
      return Result::Failure(host.error() == kDosAccessDenied
                                 ? kDosAccessDenied
                                 : kDosPathNotFound);
    }
    HostDirectoryRef next =
        Adopt(openat(start.directory->fd(), host->c_str(), kDirectoryFlags));
    if (next == nullptr) {
      return Result::Failure(DosErrorOfHost(errno, kDosPathNotFound));
    }
    start.parts.push_back(std::move(host.value()));
    start.directory = std::move(next);
  }
  return start;
}

DosResult<Location> StartOf(const ParsedPath& parsed) {
  if (!parsed.from_root) {
    const Location& current = CurrentLocation();
    if (current.directory == nullptr) {
      return DosResult<Location>::Failure(
          UnopenedDirectoryError(Drives().c_directory_error));
    }
    return current;
  }
  Location root{{}, OpenComponents({})};
  if (root.directory == nullptr) {
    return DosResult<Location>::Failure(UnopenedDirectoryError(errno));
  }
  return root;
}

// A path with its "." and ".." taken away as text, as DOS does before it
// looks at a directory: "T1\NOPE\..\X" is "T1\X" whatever NOPE is. What
// remains is where the walk starts (the drive's root or current directory,
// less the levels that leading ".." climbed, never above the root) and the
// DOS names to look up from there.
struct TextualPath {
  int drive = kDriveC;
  Location start;
  std::vector<std::string> names;
  // The path names a directory by its form: it ends with a separator, is
  // a bare drive, or "." and ".." took away every name.
  bool names_directory = false;
  // It ends with "." or ".." (without a separator after them).
  bool ends_with_dots = false;
};

DosResult<TextualPath> ResolveAsText(std::string_view dos_path) {
  using Result = DosResult<TextualPath>;
  if (dos_path.empty()) return Result::Failure(kDosPathNotFound);
  DosResult<ParsedPath> parsed = ParseDosPath(dos_path);
  if (!parsed.ok()) return parsed.failure();
  DosResult<Location> start = StartOf(*parsed);
  if (!start.ok()) return start.failure();
  TextualPath path;
  path.drive = parsed->drive;
  path.start = std::move(start.value());
  const auto& components = parsed->components;
  path.ends_with_dots = !components.empty() && !parsed->trailing_separator &&
                        (components.back() == "." || components.back() == "..");
  bool climbed = false;
  for (const std::string& name : components) {
    if (name == ".") continue;
    if (name != "..") {
      path.names.push_back(name);
    } else if (!path.names.empty()) {
      // ".." takes a name away unseen, but not one DOS refuses as written
      // ("SUB..\.."): DOS reads each name before it climbs.
      if (DosRefusesName(path.names.back())) {
        return Result::Failure(kDosPathNotFound);
      }
      path.names.pop_back();
    } else if (!path.start.parts.empty()) {
      path.start.parts.pop_back();
      climbed = true;
    }
  }
  path.names_directory =
      components.empty() || parsed->trailing_separator || path.names.empty();
  if (climbed) {
    path.start.directory = OpenComponents(path.start.parts);
    if (path.start.directory == nullptr) {
      return Result::Failure(UnopenedDirectoryError(errno));
    }
  }
  return path;
}

// A resolved path: the directory that holds the object and the object's
// host name there, "." when the object is that directory.
struct Resolved {
  Location parent;
  std::string name;
};

DosResult<Resolved> ResolveComponents(std::string_view dos_path,
                                      FinalComponent final_component) {
  using Result = DosResult<Resolved>;
  DosResult<TextualPath> path = ResolveAsText(dos_path);
  if (!path.ok()) return path.failure();
  const auto& names = path->names;
  if (path->names_directory) {
    DosResult<Location> directory =
        WalkDirectories(std::move(path->start), names, names.size());
    if (!directory.ok()) return directory.failure();
    return Resolved{std::move(directory.value()), "."};
  }
  DosResult<Location> parent =
      WalkDirectories(std::move(path->start), names, names.size() - 1);
  if (!parent.ok()) return parent.failure();
  const std::string& last = names.back();
  if (HasWildcard(last)) return Result::Failure(kDosPathNotFound);
  DosResult<std::string> host = MatchComponent(
      parent->directory->fd(), last,
      final_component == FinalComponent::kMayBeNew ? CutLookup::kNotForNewNames
                                                   : CutLookup::kAllowed);
  if (host.ok()) {
    return Resolved{std::move(parent.value()), std::move(host.value())};
  }
  if (host.error() != kDosFileNotFound ||
      final_component == FinalComponent::kMustExist) {
    return host.failure();
  }
  // A new name keeps its name as written, but "NEW." is DOS's NEW without
  // an extension: made with a closing point, the file could not be reached
  // as NEW.
  std::string new_name = last;
  if (new_name.size() > 1 && new_name.back() == '.') {
    new_name.pop_back();
    // NEW itself, in any letter case, is the file "NEW." names.
    DosResult<std::string> existing = MatchComponent(
        parent->directory->fd(), new_name, CutLookup::kNotForNewNames);
    if (existing.ok()) new_name = std::move(existing.value());
  }
  return Resolved{std::move(parent.value()), std::move(new_name)};
}

std::string PathOf(const Resolved& resolved) {
  if (resolved.name == ".") return JoinHost(resolved.parent.parts);
  return ChildPath(resolved.parent.parts, resolved.name);
}

// The short name of `name` in the directory `dir_fd`.
std::string ShortNameIn(int dir_fd, const std::string& name) {
  // An 8.3 name in upper case keeps its name whatever else the directory
  // holds; only other names need the directory's other names.
  if (FitsShortName(name) && UpperAscii(name) == name) return name;
  if (std::optional<DirectoryNames> names = ReadDirectoryNamesAt(dir_fd)) {
    if (auto short_name = names->ShortNameOf(name)) return *short_name;
  }
  return FitsShortName(name) ? UpperAscii(name)
                             : AliasWithNumber(name, FamiliarAliasNumber(name));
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
  if (CurrentLocation().directory == nullptr) {
    return DosResult<std::string>::Failure(kDosPathNotFound);
  }
  return JoinHost(Drives().c_directory.parts);
}

HostDirectoryRef CurrentDirectoryHandle() {
  return CurrentLocation().directory;
}

DosResult<std::string> CurrentDirectory(int drive) {
  if (!DriveExists(drive)) {
    return DosResult<std::string>::Failure(kDosInvalidDrive);
  }
  if (CurrentLocation().directory == nullptr) {
    return DosResult<std::string>::Failure(kDosPathNotFound);
  }
  const HostComponents& parts = Drives().c_directory.parts;
  std::string dos_path;
  int fd = open("/", kDirectoryFlags);
  for (const std::string& part : parts) {
    if (fd < 0) break;
    if (!dos_path.empty()) dos_path += '\\';
    dos_path += ShortNameIn(fd, part);
    const int next = openat(fd, part.c_str(), kDirectoryFlags);
    close(fd);
    fd = next;
  }
  if (fd >= 0) close(fd);
  return dos_path;
}

DosStatus ChangeDirectory(std::string_view dos_path) {
  DosResult<Resolved> target =
      ResolveComponents(dos_path, FinalComponent::kMustExist);
  if (!target.ok()) {
    const std::uint16_t error = target.error();
    const bool kept = error == kDosInvalidDrive || error == kDosAccessDenied ||
                      error == kDosTooManyOpenFiles;
    return {kept ? error : kDosPathNotFound};
  }
  Location location = std::move(target->parent);
  if (target->name != ".") {
    location.directory = Adopt(openat(location.directory->fd(),
                                      target->name.c_str(), kDirectoryFlags));
    if (location.directory == nullptr) {
      return {DosErrorOfHost(errno, kDosPathNotFound)};
    }
    location.parts.push_back(target->name);
  }
  DosResult<int> drive = DriveOfPath(dos_path);
  if (*drive == CurrentDrive() && fchdir(location.directory->fd()) != 0) {
    return {DosErrorOfHost(errno, kDosPathNotFound)};
  }
  Drives().c_directory = std::move(location);
  return {};
}

DosResult<HostPath> ResolveHostPath(std::string_view dos_path,
                                    FinalComponent final_component) {
  DosResult<Resolved> resolved = ResolveComponents(dos_path, final_component);
  if (!resolved.ok()) return resolved.failure();
  HostPath host;
  host.path = PathOf(*resolved);
  host.directory = resolved->parent.directory;
  host.name = resolved->name;
  return host;
}

DosResult<std::string> ResolvePath(std::string_view dos_path,
                                   FinalComponent final_component) {
  DosResult<Resolved> resolved = ResolveComponents(dos_path, final_component);
  if (!resolved.ok()) return resolved.failure();
  return PathOf(*resolved);
}

DosResult<SplitDosPath> ResolveDirectoryOf(std::string_view dos_path) {
  using Result = DosResult<SplitDosPath>;
  DosResult<TextualPath> path = ResolveAsText(dos_path);
  if (!path.ok()) return path.failure();
  const auto& names = path->names;
  SplitDosPath split;
  split.drive = path->drive;
  const bool search_by_name = !path->names_directory;
  DosResult<Location> directory = WalkDirectories(
      std::move(path->start), names, names.size() - (search_by_name ? 1 : 0));
  if (!directory.ok()) return directory.failure();
  Location& found = directory.value();
  // A path that ends with "." or ".." searches for the entry it names, by
  // its short name in its directory (the root is no entry: nothing found).
  if (search_by_name) {
    split.final_name = names.back();
    if (path->ends_with_dots) {
      DosResult<std::string> host =
          MatchComponent(found.directory->fd(), split.final_name);
      if (host.ok()) {
        split.final_name = ShortNameIn(found.directory->fd(), *host);
      }
    }
  } else if (path->ends_with_dots && !found.parts.empty()) {
    std::string host_name = std::move(found.parts.back());
    found.parts.pop_back();
    found.directory = OpenComponents(found.parts);
    if (found.directory == nullptr) return Result::Failure(kDosPathNotFound);
    split.final_name = ShortNameIn(found.directory->fd(), host_name);
  }
  // A name without wildcards finds what every other call reaches by it: a
  // host entry as written, or the entry of DOS's reading of it (cut to 8.3,
  // its fill dropped), by that entry's short name. A name with a second
  // point or a character DOS refuses finds nothing else: 3, as DOS refuses
  // it, wildcards or not.
  if (search_by_name && !path->ends_with_dots &&
      !HasWildcard(split.final_name)) {
    DosResult<std::string> host =
        MatchComponent(found.directory->fd(), split.final_name);
    if (host.ok()) {
      split.final_name = ShortNameIn(found.directory->fd(), *host);
    } else if (host.error() == kDosPathNotFound) {
      return Result::Failure(kDosPathNotFound);
    }
  } else if (DosRefusesName(split.final_name)) {
    return Result::Failure(kDosPathNotFound);
  }
  split.host_directory = JoinHost(found.parts);
  split.directory = found.directory;
  return split;
}

void ResetDrives() { Drives() = StartingDrives(); }

}  // namespace tev::dos
