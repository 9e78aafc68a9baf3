// ippeveprinter with its D-Bus and avahi-daemon in a private network.
#include "tests/support/ipp_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/clock.h"
#include "tests/support/daemon_process.h"

namespace tev::testing {
namespace {

// Moves the test process into network and mount namespaces of its own and runs ippeveprinter there
// with a private D-Bus daemon and avahi-daemon. The constructor starts the three in order of need,
// bus, avahi-daemon, printer, and waits for each before the next, all under one deadline. Their
// output goes to log files that Logs() joins for error messages. The destructor, and the
// constructor when it fails, stop them in reverse order.
constexpr int kFirstPort = 8631;
constexpr int kStartLimitMs = 15000;
// How often ippeveprinter is started when it aborts at its start.
constexpr int kPrinterStarts = 3;

// A daemon that ended before it came up, with its wait status.
struct EndedAtStart : std::runtime_error {
  EndedAtStart(int wait_status, const std::string& what)
      : std::runtime_error(what), status(wait_status) {}
  // Kept as waitpid gave it, so that the start loop can tell an abort from other endings.
  int status;
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Reads errno, so it has to be called before anything else can change it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A user namespace maps the caller to root inside, for a run without
// root; CI runs as root and needs none.
void EnterUserNamespace() {
  // Both ids are read before unshare, since in the new namespace they have no mapping until the
  // maps are written.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER) != 0) Fail("unshare(CLONE_NEWUSER)");
  // The kernel refuses a gid_map from an unprivileged process until setgroups is denied.
  WriteText("/proc/self/setgroups", "deny");
  // For a caller with id 1000 this writes "0 1000 1": id 0 inside stands for 1000 outside, for a
  // range of one id.
  WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

void BringLoopbackUp() {
  // The socket is only a handle for the interface ioctls; nothing is sent through it.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) Fail("SIOCGIFFLAGS lo");
  // A new network namespace starts with its loopback down. IFF_UP is added to the flags just read,
  // so the others stay as they are.
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) Fail("SIOCSIFFLAGS lo");
  close(fd);
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Whether a listener takes connections on the socket at `path`: the file
// exists from the bind on, a moment before the listener does.
bool AcceptsOn(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  bool connected =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// One counter for the whole process. It starts one below kFirstPort because it is raised before
// use: the first printer gets 8631, the second 8632. A port given in the options does not move it.
int& PrinterPort() {
  static int port = kFirstPort - 1;
  return port;
}

}  // namespace

// Takes effect once per process; later calls return at once. It should run before the test starts
// threads, as the kernel refuses a new user namespace to a process with several threads.
void EnterPrivateNetwork() {
  static bool entered = false;
  if (entered) return;
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    // EPERM means the caller lacks the privilege, and a user namespace then grants it over the
    // namespaces made inside. Other errors would not be cured that way.
    if (errno != EPERM) Fail("unshare(CLONE_NEWNET | CLONE_NEWNS)");
    EnterUserNamespace();
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      Fail("unshare(CLONE_NEWNET | CLONE_NEWNS)");
    }
  }
  // Mounts made here stay in this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    Fail("mount --make-rprivate /");
  }
  // An empty /run hides the machine's own sockets and pid files, so the test's avahi-daemon does
  // not meet those of a running one.
  if (mount("tev-test-run", "/run", "tmpfs", 0, "mode=0755") != 0) {
    Fail("mount tmpfs /run");
  }
  mkdir("/run/avahi-daemon", 0755);
  BringLoopbackUp();
  // Set only after every step has succeeded, so a failed attempt is not taken for an entered
  // network.
  entered = true;
}

IppPrinter::IppPrinter(const Options& options) : spool_(dir_.File("spool")) {
  EnterPrivateNetwork();
  const int port = options.port != 0 ? options.port : ++PrinterPort();
  mkdir(spool_.c_str(), 0755);
  const std::string keychain =
      options.keychain.empty() ? dir_.File("keys") : options.keychain;
  // The result is not checked, so a directory given in the options may already exist and keep its
  // keys from an earlier printer.
  mkdir(keychain.c_str(), 0700);
  const std::string bus_socket = dir_.File("bus");
  WriteText(dir_.File("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
            "Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/"
            "busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:path=" +
                bus_socket +
                "</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow user=\"*\"/>\n"
                "    <allow own=\"*\"/>\n"
                "    <allow send_destination=\"*\"/>\n"
                "    <allow receive_sender=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n");
  WriteText(dir_.File("avahi.conf"),
            "[server]\n"
            "use-ipv4=yes\n"
            "use-ipv6=no\n"
            "allow-interfaces=lo\n"
            "enable-dbus=yes\n"
            "[publish]\n"
            "publish-hinfo=no\n"
            "publish-workstation=no\n");
  // Has to come before the daemons start, because they inherit it at the fork.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus_socket).c_str(), 1);

  // Shared by all the waits below, printer restarts included: if the bus takes 2 seconds, 13 are
  // left for the rest.
  const long long deadline = MonotonicMs() + kStartLimitMs;
  auto wait_for = [&](auto ready, pid_t pid, const std::string& what) {
    while (!ready()) {
      int status = 0;
      // Checked in each round, so a daemon that dies is reported at once with its logs instead of
      // at the deadline. waitpid has reaped it by then, so the member holding its id is set to -1;
      // otherwise Stop() would signal an id that may belong to another process.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        if (pid == bus_) bus_ = -1;
        if (pid == avahi_) avahi_ = -1;
        if (pid == printer_) printer_ = -1;
        throw EndedAtStart(
            status,
            what + " ended at its start (" +
                (WIFSIGNALED(status)
                     ? "signal " + std::to_string(WTERMSIG(status))
                     : "status " + std::to_string(WEXITSTATUS(status))) +
                ")\n" + Logs());
      }
      if (MonotonicMs() > deadline) {
        throw std::runtime_error(what + " did not come up\n" + Logs());
      }
      SleepMs(20);
    }
  };
  try {
    bus_ = Start({"dbus-daemon", "--config-file=" + dir_.File("bus.conf"),
                  "--nofork", "--nopidfile"},
                 "bus.log");
    wait_for([&] { return AcceptsOn(bus_socket); }, bus_, "dbus-daemon");
    avahi_ = Start({"avahi-daemon", "-f", dir_.File("avahi.conf"),
                    "--no-drop-root", "--no-chroot", "--no-rlimits"},
                   "avahi.log");
    // ippeveprinter gives up (or worse) when avahi-daemon is not yet on the
    // bus.
    wait_for(
        [&] {
          return ReadFileBytes(dir_.File("avahi.log"))
                     .find("Server startup complete") != std::string::npos;
        },
        avahi_, "avahi-daemon");
    std::vector<std::string> args = {
        "ippeveprinter", "-p", std::to_string(port), "-d", spool_, "-k", "-K",
        keychain,        "-f", options.formats};
    if (options.authenticate) args.push_back("-A");
    if (!options.command.empty()) {
      args.push_back("-c");
      args.push_back(options.command);
    }
    args.push_back("tev-test-" + std::to_string(port));
    // Leaves by break or by an exception. With kPrinterStarts at 3, an abort at start 1 or 2 leads
    // to another start and one at start 3 is passed on; any other ending is passed on at once.
    for (int start = 1;; ++start) {
      printer_ = Start(args, "printer.log");
      try {
        wait_for([&] { return Accepts(port); }, printer_, "ippeveprinter");
        break;
      } catch (const EndedAtStart& ended) {
        // ippeveprinter (CUPS 2.4) can abort as it registers with
        // avahi-daemon: its main thread and its avahi poll thread race
        // ("simple-watch.c: destroy_timeout: Assertion `*_head == _item'
        // failed"). The race is its own, and the next start goes through;
        // the log keeps the aborted one.
        if (!WIFSIGNALED(ended.status) || WTERMSIG(ended.status) != SIGABRT ||
            start == kPrinterStarts) {
          throw;
        }
      }
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the daemons already
    // started are stopped here. Stop() does nothing for an id that wait_for has set to -1.
    Stop(printer_);
    Stop(avahi_);
    Stop(bus_);
    throw;
  }
  port_ = port;
}

IppPrinter::~IppPrinter() {
  Stop(printer_);
  Stop(avahi_);
  Stop(bus_);
}

std::string IppPrinter::Uri() const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print";
}

std::string IppPrinter::SecureUri() const {
  return "ipps://127.0.0.1:" + std::to_string(port_) + "/ipp/print";
}

std::vector<std::pair<std::string, std::string>> IppPrinter::SpooledJobs()
    const {
  std::vector<std::pair<std::string, std::string>> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(spool_)) {
    jobs.emplace_back(entry.path().filename().string(),
                      ReadFileBytes(entry.path().string()));
  }
  // Directory order is unspecified; sorting by file name gives tests a stable order to compare.
  std::sort(jobs.begin(), jobs.end());
  return jobs;
}

std::string IppPrinter::IppTool(const std::string& uri,
                                const std::string& test_file) const {
  ProcessResult run =
      RunProcess("/usr/bin/ipptool", {"-tv", uri, test_file}, {});
  // Both outputs are returned whatever the exit status was, so the caller judges the run by its
  // text.
  return run.out + run.err;
}

std::string IppPrinter::Logs() const {
  std::string logs;
  for (const char* name : {"bus.log", "avahi.log", "printer.log"}) {
    std::ifstream in(dir_.File(name));
    // A daemon that was not started yet has no log, as when the bus itself fails, and is left out.
    if (!in) continue;
    logs += std::string("== ") + name + "\n";
    logs.append(std::istreambuf_iterator<char>(in), {});
  }
  return logs;
}

pid_t IppPrinter::Start(const std::vector<std::string>& args,
                        const std::string& log) {
  const std::string log_path = dir_.File(log);
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    // Appending keeps the output of an aborted start in front of that of the next one.
    int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // _exit leaves without running the test's exit handlers or flushing its copied stdio buffers a
    // second time.
    if (null_fd < 0 || log_fd < 0) _exit(126);
    dup2(null_fd, 0);
    dup2(log_fd, 1);
    dup2(log_fd, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
      // The pointers stay valid up to the exec because args outlives them; execvp takes non-const
      // pointers but does not write through them.
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void IppPrinter::Stop(pid_t& pid) { StopChild(pid, 3000); }

}  // namespace tev::testing
