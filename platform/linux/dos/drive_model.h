// The host layer's drives: the current drive, each drive's current
// directory, and the resolution of DOS paths to host paths.
//
// The model: drive C: is the host's root directory "/"; its current
// directory starts as the process's working directory (none when that has
// no path, being removed: relative paths then give 3 until a change to an
// absolute one). No other letter names a drive. C: is therefore always the
// current drive.
//
// DOS paths: an optional drive ("C:"), then components separated by '\' or
// '/' (DOS accepts both). A path that starts with a separator is from the
// drive's root, any other from the drive's current directory. "." and ".."
// are taken away as text before any directory is looked at, as DOS does:
// "T1\NOPE\..\X" is "T1\X" whatever NOPE is, and ".." never climbs above
// the drive's root. Doubled separators count as one.
// Each component is matched in its directory: the exact host name first,
// then a host name equal but for letter case, then an 8.3 name or alias of
// platform/dos/dos_names.h, so "C:\USR\SHARE\DOC" and "/usr/share/doc"
// name the same directory and so does "C:\HOME\LONGFI~1" for a host name
// such as "longfilename". A component that matches no host entry so is read
// as DOS reads it: refused (3) when a point follows the one that starts its
// extension ("A.B.C", "T1..", "..."), else cut to 8.3 and matched again
// ("REPORTS8XYZ" is "REPORTS8", "NAME." is "NAME"). Components with the
// wildcards * or ? match nothing.
//
// Drive numbers here count from 0 (0 = A:, 2 = C:), as functions 0Eh and 19h
// do; function 47h counts from 1 with 0 for the current drive, which its
// handler converts.
//
// Results carry the DOS error code of a failure (2 file not found, 3 path
// not found, 4 no descriptor left, 5 a directory that may not be searched,
// 0Fh invalid drive); they are turned into carry and AX only by
// the INT 21h handlers. The model itself is single-threaded process state,
// like DOS's own.
#ifndef TEV_PLATFORM_LINUX_DOS_DRIVE_MODEL_H_
#define TEV_PLATFORM_LINUX_DOS_DRIVE_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/dos/dos_path.h"
#include "platform/dos/memory.h"
#include "platform/linux/host_layer.h"
#include "platform/linux/unique_fd.h"

namespace tev::dos {

inline constexpr int kDriveA = 0;
inline constexpr int kDriveC = 2;
// The number of drive letters the layer answers to function 0Eh (A: to E:,
// DOS's default LASTDRIVE); of these only C: exists.
inline constexpr int kLogicalDrives = 5;

// The current drive (kDriveC).
int CurrentDrive();
// Makes `drive` current when it exists; false (and nothing changed) when it
// does not.
bool SetCurrentDrive(int drive);
bool DriveExists(int drive);

// The drive named by the path's drive letter (a to z in either case), the
// current drive when it has none; 0Fh when the letter names no drive.
DosResult<int> DriveOfPath(std::string_view dos_path);

// The current directory of `drive` as DOS shows it: 8.3 names in upper case
// joined by '\', without the drive and without a leading '\' ("" at the
// root, "HOME\USER\LONGFI~1" below it). 0Fh for a drive that does not exist.
// The text may be longer than the 64 bytes of function 47h's buffer on a
// deep host tree; the caller decides what to do then. 3 when the drive has
// no current directory.
DosResult<std::string> CurrentDirectory(int drive);
// The same directory as an absolute host path ("/" at the root).
DosResult<std::string> CurrentHostDirectory(int drive);

// Makes `dos_path` (resolved as below, drive allowed) the current directory
// of its drive; when that is the current drive the process's working
// directory follows it (chdir), so relative host paths agree with the drive
// model. 3 when the path is not an existing directory, 5 when it or a
// directory on the way may not be entered, 4 when no descriptor is left,
// 0Fh for a drive that does not exist. Nothing changes on failure.
DosStatus ChangeDirectory(std::string_view dos_path);

// How the final component of a path is resolved.
enum class FinalComponent {
  kMustExist,  // not there: 2 (file not found)
  kMayBeNew,   // not there: the name as given less a closing point
               // ("NEW." is NEW), in its directory; a name to be created
               // is never looked up by its 8.3 cut, which could be another
               // file's name
};

// An open host directory (an O_PATH descriptor), shared by what is resolved
// in it and closed with its last user.
class HostDirectory {
 public:
  explicit HostDirectory(int fd) : fd_(fd) {}
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};
using HostDirectoryRef = std::shared_ptr<const HostDirectory>;

// A host object as the host's *at calls reach it: the directory that holds
// it and its name there ("." for a directory named as such), so it is
// reached at any depth of the host tree; and its absolute host path, which
// may be longer than the host's PATH_MAX, for messages.
struct HostPath {
  HostDirectoryRef directory;
  std::string name;
  std::string path;

  int dir_fd() const { return directory->fd(); }
  // A path that the host's path-only calls (the extended attributes) take
  // at any depth: the absolute path when it is short enough, else the
  // object through the directory's descriptor in /proc/self/fd.
  std::string AccessPath() const;
};

// The host object that `dos_path` names. Every directory on the way must
// exist (else 3). A path that ends with a separator, is "C:", or whose
// "." and ".." take away every name names a directory itself. 3 for an
// empty path, a final name with wildcards or one that DOS refuses, 0Fh for
// a drive that does not exist.
DosResult<HostPath> ResolveHostPath(
    std::string_view dos_path,
    FinalComponent final_component = FinalComponent::kMustExist);
// The same object's absolute host path.
DosResult<std::string> ResolvePath(
    std::string_view dos_path,
    FinalComponent final_component = FinalComponent::kMustExist);

// A path split for a directory search: the host directory that holds the
// final component (which must exist, else 3), and the final component as
// written, not looked up (it may hold wildcards, or be empty when the path
// ends with a separator or is a bare drive). A path that ends with "." or
// ".." searches for the entry they lead to, by its short name, and so does
// a final component with a second point that a host entry has as written
// ("x.tar.gz"); 3 for any other final component with a second point.
struct SplitDosPath {
  int drive = kDriveC;
  HostDirectoryRef directory;
  std::string host_directory;  // its absolute host path
  std::string final_name;
};
DosResult<SplitDosPath> ResolveDirectoryOf(std::string_view dos_path);

// The current directory of drive C: as an open directory.
HostDirectoryRef CurrentDirectoryHandle();

// Forgets the drive state: C: current again, its current directory the
// process's working directory as it is now. For the start of a run and for
// tests that change the working directory themselves.
void ResetDrives();

}  // namespace tev::dos

#endif  // TEV_PLATFORM_LINUX_DOS_DRIVE_MODEL_H_
