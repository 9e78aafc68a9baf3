// BSD lpd and cups-lpd, set up for one test.
#include "tests/support/lpd_servers.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/clock.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/private_etc.h"

namespace tev::testing {
namespace {

// Sets up two real LPD services and waits until each takes connections, throwing with the logs if
// it does not. BsdLpd sends a job from lpd to a plain file, while CupsLpd passes it from socat
// through cups-lpd and cupsd to a LoopbackPrinter. Both constructors enter the private namespaces
// before they touch a mount, a port or a process. lpd detaches itself and is followed through its
// pid file; cupsd and socat are held as DaemonProcess members.
constexpr int kStartLimitMs = 15000;

// Reads errno, so it has to directly follow the call that failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The ids of the account lpd and cupsd hand their work to.
uid_t LpUser() {
  const passwd* lp = getpwnam("lp");
  if (lp == nullptr) throw std::runtime_error("no user lp");
  return lp->pw_uid;
}

gid_t LpGroup() {
  const group* lp = getgrnam("lp");
  if (lp == nullptr) throw std::runtime_error("no group lp");
  return lp->gr_gid;
}

// The chmod sets the exact mode whatever the umask took away: under umask 022, a folder made with
// 0775 starts as 0755 and ends here as 02775.
void OwnByLp(const std::string& path, mode_t mode) {
  if (chown(path.c_str(), LpUser(), LpGroup()) != 0) Fail("chown " + path);
  if (chmod(path.c_str(), mode) != 0) Fail("chmod " + path);
}

std::string ReadLogs(const TempDir& dir,
                     std::initializer_list<const char*> names) {
  std::string logs;
  for (const char* name : names) {
    logs += std::string("== ") + name + "\n" + ReadFileBytes(dir.File(name));
  }
  return logs;
}

}  // namespace

BsdLpd::BsdLpd(const std::string& allowed_host) {
  // Has to come first: the changes to /etc, /var/spool/lpd and /run below are meant for the
  // private mount namespace alone.
  EnterPrivateNetwork();
  // The account lp must be able to pass through this folder to reach the spool and the output
  // file.
  if (chmod(dir_.path().c_str(), 0755) != 0) Fail("chmod");
  OverlayEtc();
  const std::string spool = dir_.File("spool");
  mkdir(spool.c_str(), 0755);
  mkdir((spool + "/q").c_str(), 0775);
  // The set-group-ID bit gives files created in the folder its group, lp, whoever creates them.
  OwnByLp(spool, 02775);
  OwnByLp(spool + "/q", 02775);
  WriteFileBytes(dir_.File("out"), "");
  WriteFileBytes(dir_.File("errs"), "");
  OwnByLp(dir_.File("out"), 0644);
  OwnByLp(dir_.File("errs"), 0644);
  // sd names the path that the bind mount below puts over the test's spool. mx#0 lifts the size
  // limit, sh drops the header page and sf the form feeds, so that lpd adds no pages of its own to
  // the output.
  WriteFileBytes("/etc/printcap", "q:lp=" + dir_.File("out") +
                                      ":sd=/var/spool/lpd/q:lf=" +
                                      dir_.File("errs") + ":mx#0:sh:sf:\n");
  WriteFileBytes("/etc/hosts.lpd", allowed_host + "\n");
  if (mount(spool.c_str(), "/var/spool/lpd", nullptr, MS_BIND, nullptr) != 0) {
    Fail("mount --bind /var/spool/lpd");
  }
  // A pid file left from an earlier lpd would be taken for this daemon's, and the destructor would
  // stop the wrong id.
  unlink("/run/lpd.pid");
  port_ = FreeTcpPort();
  // lpd makes itself a daemon: the process started ends at once, and the
  // daemon's id is in its pid file.
  DaemonProcess starter(
      {"/usr/sbin/lpd", "-b", "127.0.0.1", std::to_string(port_)},
      dir_.File("lpd.log"));
  WaitFor([&] { return !starter.Running(); }, kStartLimitMs);
  // Needs both the id, for the destructor, and an open port, for the test. A pid file that is
  // still empty, or holds no number (atoi gives 0), just means another try.
  const bool up = WaitFor(
      [&] {
        const std::string pid = ReadFileBytes("/run/lpd.pid");
        if (!pid.empty()) daemon_ = std::atoi(pid.c_str());
        return daemon_ > 0 && AcceptsTcp(port_);
      },
      kStartLimitMs);
  if (!up) throw std::runtime_error("lpd did not come up\n" + Logs());
}

// lpd goes first, since a mount whose files are in use cannot be unmounted.
BsdLpd::~BsdLpd() {
  StopProcess(daemon_);
  umount("/var/spool/lpd");
}

std::string BsdLpd::Uri(const std::string& queue) const {
  return "lpd://127.0.0.1:" + std::to_string(port_) + "/" + queue + "?snmp=off";
}

// Looks through the test's own path to the folder lpd sees as /var/spool/lpd/q. Only names
// starting with cf count, so lpd's other files there do not look like a waiting job.
bool BsdLpd::Spooling() const {
  for (const auto& entry :
       std::filesystem::directory_iterator(dir_.File("spool/q"))) {
    if (entry.path().filename().string().starts_with("cf")) return true;
  }
  return false;
}

// Truncating rather than replacing the file keeps the owner and mode that OwnByLp gave it.
void BsdLpd::Clear() const {
  if (truncate(dir_.File("out").c_str(), 0) != 0) Fail("truncate");
}

// An empty spool returns at once, so call it after the job has been handed over. A wait that runs
// out does not throw: the file is returned as it stands.
std::string BsdLpd::Printed() const {
  WaitFor([&] { return !Spooling(); }, 10000);
  return ReadFileBytes(dir_.File("out"));
}

std::string BsdLpd::Logs() const { return ReadLogs(dir_, {"lpd.log", "errs"}); }

// The order follows the chain backwards: the listener's port goes into the queue's device, the
// queue needs a running cupsd, and socat opens last, when all behind it is ready. socket_ is built
// from dir_, which therefore has to be declared before it.
CupsLpd::CupsLpd() : socket_(dir_.File("cups.sock")) {
  EnterPrivateNetwork();
  if (chmod(dir_.path().c_str(), 0755) != 0) Fail("chmod");
  for (const char* sub : {"spool", "cache", "state", "log", "root"}) {
    mkdir(dir_.File(sub).c_str(), 0755);
  }
  // The backends run as lp and write their files here.
  mkdir(dir_.File("tmp").c_str(), 01777);
  // The umask also applies to mkdir; under 022 the folder would be 01755 and lp could not write to
  // it.
  chmod(dir_.File("tmp").c_str(), 01777);
  // The listener's ten seconds start here, so the start of cupsd and the job's way through it
  // count against them.
  printer_ =
      std::make_unique<LoopbackPrinter>(LoopbackPrinter::Behaviour::kReadAll);
  WriteFileBytes(dir_.File("root/cupsd.conf"),
                 "Listen " + socket_ +
                     "\nLogLevel warn\n<Location />\n  Order allow,deny\n"
                     "  Allow all\n</Location>\n");
  WriteFileBytes(
      dir_.File("root/cups-files.conf"),
      "User lp\nGroup lp\nServerRoot " + dir_.File("root") + "\nRequestRoot " +
          dir_.File("spool") + "\nCacheDir " + dir_.File("cache") +
          "\nStateDir " + dir_.File("state") + "\nTempDir " + dir_.File("tmp") +
          "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nPrintcap " +
          dir_.File("printcap") + "\nErrorLog " + dir_.File("log/error_log") +
          "\nAccessLog " + dir_.File("log/access_log") + "\nPageLog " +
          dir_.File("log/page_log") + "\n");
  // -f keeps cupsd in the foreground, so the process started is the one that Stop ends.
  cupsd_ = DaemonProcess({"cupsd", "-f", "-c", dir_.File("root/cupsd.conf"),
                          "-s", dir_.File("root/cups-files.conf")},
                         dir_.File("cupsd.log"));
  const std::string device =
      "socket://127.0.0.1:" + std::to_string(printer_->port());
  // Repeating lpadmin until it succeeds also serves as the wait for cupsd to answer. -E after -p
  // enables the queue and lets it accept jobs; the raw model passes them on unfiltered.
  const bool queued = WaitFor(
      [&] {
        return Cups("lpadmin", {"-p", "q", "-E", "-v", device, "-m", "raw"})
                   .status == 0;
      },
      kStartLimitMs);
  if (!queued) throw std::runtime_error("cupsd took no queue\n" + Logs());
  port_ = FreeTcpPort();
  // Each connection's cups-lpd gets the socket itself as its standard
  // input and output, as from inetd (nofork): through a socket pair, socat
  // sometimes closed the connection when cups-lpd ended before passing on
  // its last answer.
  socat_ = DaemonProcess(
      {"socat",
       "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,fork,reuseaddr",
       "EXEC:/usr/lib/cups/daemon/cups-lpd,nofork"},
      dir_.File("socat.log"), {{"CUPS_SERVER", socket_}});
  if (!WaitFor([&] { return AcceptsTcp(port_); }, kStartLimitMs)) {
    throw std::runtime_error("socat did not come up\n" + Logs());
  }
}

// The front goes first, so that no new connection is handed to a cupsd already stopped.
CupsLpd::~CupsLpd() {
  socat_.Stop();
  cupsd_.Stop();
}

std::string CupsLpd::Uri(const std::string& queue) const {
  return "lpd://127.0.0.1:" + std::to_string(port_) + "/" + queue + "?snmp=off";
}

void CupsLpd::Pause() {
  ProcessResult run = Cups("cupsdisable", {"q"});
  if (run.status != 0) throw std::runtime_error("cupsdisable: " + run.err);
}

// CUPS_SERVER directs the command to the private socket instead of the machine's own cupsd. A
// failure is only reported in the status: the constructor tries again on it, Pause throws.
ProcessResult CupsLpd::Cups(const std::string& program,
                            const std::vector<std::string>& args) const {
  ProcessOptions options;
  options.env = {{"CUPS_SERVER", socket_}};
  options.null_input = true;
  return RunProcess("/usr/sbin/" + program, args, options);
}

std::string CupsLpd::Logs() const {
  return ReadLogs(dir_, {"cupsd.log", "log/error_log", "socat.log"});
}

}  // namespace tev::testing
