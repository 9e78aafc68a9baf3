// Finding a port's holder in /proc.
#include "platform/linux/ports/port_holder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/linux/ports/host_device.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/port_location.h"
#include "platform/terminal_text.h"

namespace tev {
namespace {

// Turns a file's stat data into the process that keeps it busy, and that process into text for an
// error. The lock search matches lines of /proc/locks and falls back to the open-file search,
// which walks the descriptors of each numbered /proc entry. Both end in Describe, whose CUPS flag
// and queue name decide what the two text functions say. Processes may end at any moment during a
// search, so a failed read or open counts as no match or an empty text, not as an error.
constexpr std::size_t kProcFileLimit = 1 << 16;
constexpr std::size_t kNameShownBytes = 64;

// Reads until end of file, because /proc files report no useful size. The limit is tested before
// each read, so the text may exceed it by less than one buffer; an unreadable file gives an empty
// string.
std::string ReadProcFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  char buffer[4096];
  while (fd && text.size() < kProcFileLimit) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The whole text must be a number: "12a", an empty text and an overflow give nullopt, while "-1"
// parses, so callers that need a pid check its sign.
std::optional<long> ParseNumber(std::string_view text, int base = 10) {
  long value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string ProcessName(pid_t pid) {
  std::string name = ReadProcFile("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

pid_t ParentOf(pid_t pid) {
  // "PID (NAME) STATE PPID ...": the name may hold blanks and brackets.
  const std::string stat =
      ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // The last bracket ends the name even if the name holds one itself. In "12 (a b) S 7 12" it is
  // at index 7, and skipping four characters (bracket, blank, state, blank) lands on the parent's
  // number, 7.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 > stat.size()) return 0;
  std::string_view rest = std::string_view(stat).substr(close + 4);
  rest = rest.substr(0, rest.find(' '));
  return static_cast<pid_t>(ParseNumber(rest).value_or(0));
}

PortHolder Describe(pid_t pid) {
  PortHolder holder;
  holder.pid = pid;
  holder.program = ProcessName(pid);
  const std::string proc = "/proc/" + std::to_string(pid);
  char exe[PATH_MAX];
  // readlink adds no terminating NUL, so the view takes its length from the result. When the link
  // can't be read the view is empty and the parent's name alone decides.
  const ssize_t length = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
  const std::string_view program =
      length > 0 ? std::string_view(exe, static_cast<std::size_t>(length))
                 : std::string_view();
  // cupsd starts its backends, from its backend directory.
  holder.cups_backend = program.find("/cups/backend/") != std::string::npos ||
                        ProcessName(ParentOf(pid)) == "cupsd";
  if (holder.cups_backend) {
    // cupsd hands a backend its queue's name in PRINTER.
    const std::string env = ReadProcFile(proc + "/environ");
    std::string_view rest = env;
    while (!rest.empty()) {
      std::string_view entry = rest.substr(0, rest.find('\0'));
      // The last entry may lack its NUL; the min keeps the step inside the view.
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      if (entry.starts_with("PRINTER=")) {
        holder.queue = std::string(entry.substr(8));
      }
    }
  }
  return holder;
}

// Device nodes compare by type and device number, since two nodes with different inodes can lead
// to one device.
bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) || S_ISBLK(a.st_mode)) {
    return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
           a.st_rdev == b.st_rdev;
  }
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether process `pid` has `info` open.
bool HasOpen(pid_t pid, const struct stat& info) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat open_file;
    // stat follows the descriptor's link to the open file itself, so this works even after its
    // name was deleted.
    if (stat((fds + "/" + entry->d_name).c_str(), &open_file) == 0 &&
        SameFile(open_file, info)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::optional<PortHolder> FindOpenHolder(const struct stat& info) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  const pid_t self = getpid();
  std::optional<PortHolder> holder;
  while (dirent* entry = readdir(proc)) {
    const std::optional<long> pid = ParseNumber(entry->d_name);
    // Names such as "self" or "net" don't parse; our own process is passed over, as it may have
    // the port open too.
    if (!pid || *pid == self) continue;
    if (HasOpen(static_cast<pid_t>(*pid), info)) {
      holder = Describe(static_cast<pid_t>(*pid));
      break;
    }
  }
  closedir(proc);
  return holder;
}

std::optional<PortHolder> FindLockHolder(const struct stat& info) {
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device's
  // numbers in hexadecimal; a waiter's line has "->" after the number.
  const std::string locks = ReadProcFile("/proc/locks");
  // Built in the form /proc/locks uses, so that a plain text comparison finds it: major 8, minor 1
  // and inode 5678 give "08:01:5678".
  const std::string file = [&] {
    char text[64];
    std::snprintf(text, sizeof text, "%02x:%02x:%llu", major(info.st_dev),
                  minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return std::string(text);
  }();
  std::string_view rest = locks;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    std::vector<std::string_view> fields;
    while (!line.empty()) {
      const std::size_t start = line.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      const std::size_t end = std::min(line.find(' '), line.size());
      fields.push_back(line.substr(0, end));
      line.remove_prefix(end);
    }
    if (fields.size() < 6 || fields[1] == "->" || fields[5] != file) continue;
    const std::optional<long> pid = ParseNumber(fields[4]);
    // Locks tied to an open file description show -1 instead of a pid, so no process can be named
    // from such a line.
    if (!pid || *pid <= 0 || *pid == getpid()) continue;
    if (access(("/proc/" + std::to_string(*pid)).c_str(), F_OK) == 0) {
      return Describe(static_cast<pid_t>(*pid));
    }
  }
  // The lock's owner has ended (its children keep the lock) or is not
  // ours to see: whoever else has the file open holds it.
  return FindOpenHolder(info);
}

// Gives "process 1234, CUPS's backend" when the name is empty.
std::string HolderText(const PortHolder& holder) {
  std::string text = "process " + std::to_string(holder.pid);
  const std::string name = TerminalText(holder.program, kNameShownBytes);
  if (!name.empty()) text += " (" + name + ")";
  if (holder.cups_backend) {
    text +=
        ", CUPS's " + (name.empty() ? std::string() : name + " ") + "backend";
  }
  return text;
}

std::string QueueRouteAdvice(const PortHolder& holder, PortId port) {
  if (!holder.cups_backend) return {};
  const std::string variable(PortVariable(port));
  // The queue is empty when the backend's environment couldn't be read or had no PRINTER; the
  // advice then shows a placeholder and how to list the queues.
  if (!holder.queue.empty()) {
    return "print through its CUPS queue: " + variable + "=" +
           CupsQueueUri(holder.queue);
  }
  return "print through its CUPS queue: " + variable +
         "=ipp://localhost/printers/QUEUE (lpstat -v lists the queues)";
}

}  // namespace tev
