// cupsd of the test's own.
#include "tests/support/cups_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/clock.h"
#include "tests/support/daemon_process.h"
#include "tests/support/ipp_printer.h"

namespace tev::testing {
namespace {

// A private cupsd is run for a test out of a directory of its own, and the machine's printer
// devices can be hidden from the process. The constructor writes the configuration, forks the
// daemon and waits until its socket accepts a connection, so AddQueue can be used as soon as the
// object exists. Failures are thrown as runtime_error, with the daemon's logs added where it had
// been started. The devices are hidden by mounts, which rely on EnterPrivateNetwork having been
// called first.
constexpr int kStartLimitMs = 15000;
// Where the machine's own /dev stays in sight once a tmpfs covers /dev:
// under the private namespace's own /run, which no test directory's
// removal reaches.
constexpr const char* kMachineDev = "/run/tev-machine-dev";

// This must directly follow the failed call, while errno still holds its reason.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Connecting is the test, because a socket file can exist before or after the time anyone listens
// on it.
bool AcceptsOn(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  // The extra byte is the terminating NUL, for which the length check leaves room.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  bool connected =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

void HideDefaultPrinterDevices(const std::string& usb_printer) {
  EnterPrivateNetwork();
  // The cover is laid once in a process; a second round would bind the tmpfs itself in place of
  // the real /dev, and the links would lead back to themselves.
  static bool hidden = false;
  if (!hidden) {
    mkdir(kMachineDev, 0755);
    // This has to come before the tmpfs, which covers the real /dev. The recursive bind also
    // brings along mounts below it, such as /dev/pts.
    if (mount("/dev", kMachineDev, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      Fail("mount --rbind /dev");
    }
    if (mount("tev-test-dev", "/dev", "tmpfs", 0, "mode=0755") != 0) {
      Fail("mount tmpfs /dev");
    }
    // Every other entry is a link to the machine's own, which opens the
    // same device.
    DIR* dir = opendir(kMachineDev);
    if (dir == nullptr) Fail("opendir");
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // Leaving out lp0 and usb is what hides the printers; the dot entries are the directory
      // itself and its parent.
      if (name == "." || name == ".." || name == "lp0" || name == "usb") {
        continue;
      }
      const std::string target = std::string(kMachineDev) + "/" + name;
      if (symlink(target.c_str(), ("/dev/" + name).c_str()) != 0) {
        Fail("symlink /dev/" + name);
      }
    }
    closedir(dir);
    hidden = true;
  }
  // An empty name leaves the process with no USB printer at all.
  if (!usb_printer.empty()) {
    mkdir("/dev/usb", 0755);
    // A bind mount needs an existing target, so an empty file is made first. After the mount,
    // opening /dev/usb/lp0 opens the file named by usb_printer.
    const int fd = open("/dev/usb/lp0", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) Fail("create /dev/usb/lp0");
    close(fd);
    if (mount(usb_printer.c_str(), "/dev/usb/lp0", nullptr, MS_BIND, nullptr) !=
        0) {
      Fail("mount --bind " + usb_printer + " /dev/usb/lp0");
    }
  }
}

// The socket path is made from dir_, so dir_ has to be initialised before socket_.
CupsServer::CupsServer() : socket_(dir_.File("cups.sock")) {
  EnterPrivateNetwork();
  // The backends and filters run as lp: they must reach the spool.
  for (const char* sub :
       {"", "/spool", "/spool/tmp", "/cache", "/state", "/log"}) {
    const std::string path = dir_.path() + sub;
    mkdir(path.c_str(), 0755);
    // The umask can take bits from mkdir's mode, for example 0755 becomes 0700 under 077, and the
    // first entry is the directory that already exists. The chmod settles the mode in both cases.
    chmod(path.c_str(), 0755);
  }
  // The daemon listens on the test's socket alone, and the policy lets requests through without a
  // login, so lpadmin is not asked for a password.
  WriteFileBytes(dir_.File("cupsd.conf"), "Listen " + socket_ +
                                              "\n"
                                              "LogLevel debug\n"
                                              "Browsing No\n"
                                              "WebInterface No\n"
                                              "DefaultAuthType None\n"
                                              "<Policy default>\n"
                                              "  <Limit All>\n"
                                              "    Order allow,deny\n"
                                              "    Allow all\n"
                                              "  </Limit>\n"
                                              "</Policy>\n");
  const std::string& d = dir_.path();
  // Spool, cache, state and logs all go below the test's directory; programs and data files are
  // still the installed ones.
  WriteFileBytes(dir_.File("cups-files.conf"),
                 "User lp\n"
                 "Group lp\n"
                 "SystemGroup root\n"
                 "ServerRoot " +
                     d + "\nRequestRoot " + d + "/spool\nTempDir " + d +
                     "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
                     "/state\nAccessLog " + d + "/log/access_log\nErrorLog " +
                     d + "/log/error_log\nPageLog " + d +
                     "/log/page_log\nPrintcap " + d +
                     "/printcap\n"
                     "ServerBin /usr/lib/cups\n"
                     "DataDir /usr/share/cups\n"
                     "FatalErrors none\n");
  // A job that starts with a printer reset is PCL, so that CUPS hands it
  // to an IPP printer as PCL and not as a stream the printer refuses.
  WriteFileBytes(dir_.File("pcl.types"),
                 "application/vnd.hp-PCL pcl string(0,<1B>E)\n");
  cupsd_ = fork();
  if (cupsd_ < 0) Fail("fork");
  if (cupsd_ == 0) {
    const std::string log = dir_.File("log/cupsd.out");
    int null_fd = open("/dev/null", O_RDONLY);
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Status 126 means that the child's files could not be opened, 127 that cupsd could not be
    // executed.
    if (null_fd < 0 || log_fd < 0) _exit(126);
    dup2(null_fd, 0);
    dup2(log_fd, 1);
    dup2(log_fd, 2);
    const std::string conf = dir_.File("cupsd.conf");
    const std::string files = dir_.File("cups-files.conf");
    // With -f cupsd stays in the foreground, so cupsd_ remains the daemon's own process number for
    // waiting and stopping.
    execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  const long long deadline = MonotonicMs() + kStartLimitMs;
  while (!AcceptsOn(socket_)) {
    int status = 0;
    if (waitpid(cupsd_, &status, WNOHANG) == cupsd_) {
      // The child has been reaped, so its number is given up; the system may hand it to another
      // process.
      cupsd_ = -1;
      throw std::runtime_error("cupsd ended at its start\n" + Log());
    }
    if (MonotonicMs() > deadline) {
      // The destructor does not run when a constructor throws, so the daemon has to be stopped
      // here.
      Stop();
      throw std::runtime_error("cupsd did not come up\n" + Log());
    }
    SleepMs(20);
  }
}

// The destructor's body runs before the members are destroyed, so the daemon is stopped while dir_
// still exists.
CupsServer::~CupsServer() { Stop(); }

void CupsServer::AddQueue(const std::string& name,
                          const std::string& device_uri) {
  ProcessOptions options;
  // This points lpadmin at the test's daemon and not at the machine's own.
  options.env = {{"CUPS_SERVER", socket_}};
  options.null_input = true;
  // After -p, the -E option enables the queue and lets it accept jobs; ahead of it, it would ask
  // for encryption. The raw model adds no printer driver.
  ProcessResult run =
      RunProcess("/usr/sbin/lpadmin",
                 {"-p", name, "-E", "-v", device_uri, "-m", "raw"}, options);
  if (run.status != 0) {
    throw std::runtime_error("lpadmin -p " + name + ": " + run.err + Log());
  }
}

std::string CupsServer::Log() const {
  // The daemon's own output comes first, since a failure before the error log is opened shows only
  // there.
  return "== cupsd\n" + ReadFileBytes(dir_.File("log/cupsd.out")) +
         ReadFileBytes(dir_.File("log/error_log"));
}

void CupsServer::Stop() { StopChild(cupsd_, 5000); }

}  // namespace tev::testing
