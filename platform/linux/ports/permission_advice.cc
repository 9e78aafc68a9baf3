// The advice a permission error on a port device gets: the group to join,
// or the device's owner and mode and the udev rule that would help.
#include "platform/linux/ports/permission_advice.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/ports/account_names.h"
#include "platform/linux/ports/host_device.h"

namespace tev {
namespace {

bool InGroup(gid_t group) {
  if (getegid() == group) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  return count > 0 && std::find(groups.begin(), groups.begin() + count,
                                group) != groups.begin() + count;
}

// "0600" for the permission bits of `mode`.
std::string ModeText(mode_t mode) {
  std::string text = "0000";
  unsigned bits = mode & 07777;
  for (int digit = 3; digit >= 0; --digit, bits >>= 3) {
    text[static_cast<std::size_t>(digit)] = static_cast<char>('0' + (bits & 7));
  }
  return text;
}

}  // namespace

std::string PermissionFix(const std::string& path, PortId port) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  if (!S_ISCHR(info.st_mode)) return {};
  const std::string group = IdName("/etc/group", info.st_gid);
  // Joining the device's group helps only when that group may write to it
  // and the user is not in it yet; the superuser's group is never the way.
  if (info.st_gid != 0 && (info.st_mode & S_IWGRP) != 0 &&
      !InGroup(info.st_gid)) {
    return "the user must be in the group " + group +
           " that owns the device (usermod -aG " + group +
           " USER, then log in again)";
  }
  const std::string usual = IsSerial(port) ? "dialout" : "lp";
  return "owned by " + IdName("/etc/passwd", info.st_uid) + ":" + group +
         ", mode " + ModeText(info.st_mode) + "; a udev rule with GROUP=\"" +
         usual + "\", MODE=\"0660\" gives it to the group " + usual +
         " (then usermod -aG " + usual + " USER, and log in again)";
}

}  // namespace tev
