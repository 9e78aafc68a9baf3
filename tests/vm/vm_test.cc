// tev on the kernel's own printer and serial drivers: boots a guest machine
// once (the stock kernel, busybox, the static tev and vm_guest), runs every
// device case in it, and checks each case's bytes, exit status and timing.
//
// The guest has a parallel port whose bytes land in a host file, a 16550
// serial port (its ttyS1) whose bytes land in another, and a USB printer
// made by the kernel's printer gadget on the dummy controller, whose bytes
// and status lines the guest side helper handles. Exit 77 (skipped) with
// one line when the machine cannot be started here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/run_process.h"
#include "tests/vm/hex_text.h"

namespace tev::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;
// The whole machine: about 15 s of boot, a few seconds per stalled case,
// and room for every stalled case to run into tev's own 30 s bound.
constexpr long long kMachineBoundMs = 480000;

// The guest is of the build's own architecture. On arm64 it is qemu's
// virt board with Debian's arm64 kernel, which scripts/install-deps unpacks
// into TEV_VM_GUEST_ROOT: it has no parallel port, its console is the
// PL011 (ttyAMA0), and its two 16550 serial ports sit on PCI (ttyS0 and
// ttyS1, the latter's bytes landing in the host file as on the PC).
#if defined(__aarch64__)
constexpr bool kParallelPort = false;
#define GUEST_CONSOLE_NAME "ttyAMA0"
constexpr const char kGuestRoot[] = TEV_VM_GUEST_ROOT;
constexpr const char kQemu[] = "qemu-system-aarch64";
constexpr const char kKernelPackage[] =
    "Debian's arm64 kernel (scripts/install-deps unpacks it)";
#else
constexpr bool kParallelPort = true;
#define GUEST_CONSOLE_NAME "ttyS0"
constexpr const char kGuestRoot[] = "";
constexpr const char kQemu[] = "qemu-system-x86_64";
constexpr const char kKernelPackage[] = "linux-image-amd64";
#endif
#define GUEST_CONSOLE "/dev/" GUEST_CONSOLE_NAME

std::vector<const char*> Modules() {
  std::vector<const char*> modules;
  if (kParallelPort) modules = {"parport", "parport_pc", "lp"};
  modules.insert(modules.end(),
                 {"usb-common", "usbcore", "udc-core", "dummy_hcd",
                  "libcomposite", "usb_f_printer", "usblp",
                  // an ext2 file system on a loop device, for stored DOS
                  // attributes (the ext4 driver, which wants crc32c even for
                  // ext2)
                  "loop", "crc32c_generic", "ext4"});
  return modules;
}

// Status lines of the USB printer gadget, as GADGET_SET_PRINTER_STATUS
// takes them: 08 not error, 10 selected, 20 paper empty.
#define READY "0x18"
// The USB printer gadget that init.sh makes.
#define GADGET "/sys/kernel/config/usb_gadget/tev"
// The vm_guest field that gives the gadget the device ID `id` before a
// run. The ID changes only while the function is out of the configuration
// (the printer unplugged); it stays changed for the runs after. The
// gadget gives the string's own length as the length of its whole answer,
// length bytes included, so the string's last two bytes never reach the
// host: two blanks follow the ID for them.
#define GADGET_DEVICE_ID(id)                                           \
  "before=udc=$(cat " GADGET "/UDC); echo >" GADGET "/UDC; rm " GADGET \
  "/configs/c.1/printer.lp; printf %s '" id "  ' >" GADGET             \
  "/functions/printer.lp/pnp_string; changed=$?; ln -s " GADGET        \
  "/functions/printer.lp " GADGET "/configs/c.1/; echo $udc >" GADGET  \
  "/UDC; for i in $(seq 100); do [ -e /dev/usb/lp0 ] && [ -e "         \
  "/dev/g_printer0 ] && break; sleep 0.1; done; exit $changed"
#define PAPER_OUT "0x38"
#define ERROR_LINE "0x10"
#define OFF_LINE "0x08"

struct DeviceCase {
  const char* name;
  const char* env;   // the port variables, as a user sets them
  const char* args;  // tev's switches
  const char* mark;  // the device whose host file holds the bytes
  // More of vm_guest's fields: the USB printer's script, a line to watch.
  const char* printer;
  int exit;
  const char* bytes;  // what reached the device, in hex
  // For the stalled runs, the bound on the time from the moment the
  // printer stopped reading to tev's end (the fault or the unplugging comes
  // in that time too); for the slow printer, the least run time.
  long stall_bound_ms = 0;
  long least_ms = 0;
};

constexpr const char kLp[] = "TEV_LPT1=/dev/lp0";
constexpr const char kUsb[] = "TEV_LPT1=/dev/usb/lp0";
constexpr const char kCom[] = "TEV_COM1=/dev/ttyS1";
constexpr const char kSwitchesA[] =
    "/TEST /FF /FEED:TRAY /DRAFT /CPI:10 /PORTRAIT /RESET";
constexpr const char kSwitchesB[] = "/LANDSCAPE /CPI:17 /LQ /FEED:ENVELOPE";
constexpr const char kStalled[] = "/RESET /LANDSCAPE /CPI:17";

// The switches of kSwitchesA, in the order they go out, on LPT1 (line end
// CR LF, bytes unchanged).
constexpr const char kBytesA[] =
    "1b 45 0d 0a "
    "1b 26 6c 30 4f 0d 0a "
    "1b 28 73 31 30 48 08 0d 0d 0a "
    "1b 28 73 31 51 08 0d 0d 0a "
    "1b 26 6c 31 48 0d 0a "
    "0c 0d 0a "
    "1b 7a 0d 0a";
constexpr const char kBytesB[] =
    "1b 26 6c 31 4f 0d 0a "
    "1b 28 73 31 36 48 08 0d 0d 0a "
    "1b 28 73 32 51 08 0d 0d 0a "
    "1b 26 6c 33 48 0d 0a";
constexpr const char kBytesC[] = "1b 28 73 32 30 48 08 0d 0d 0a";
// LPT1: adds LF after every CR.
constexpr const char kBytesAColon[] =
    "1b 45 0d 0a "
    "1b 26 6c 30 4f 0d 0a "
    "1b 28 73 31 30 48 08 0d 0a 0d 0a "
    "1b 28 73 31 51 08 0d 0a 0d 0a "
    "1b 26 6c 31 48 0d 0a "
    "0c 0d 0a "
    "1b 7a 0d 0a";
// COM1: ends a line with CR alone.
constexpr const char kBytesACom[] =
    "1b 45 0d "
    "1b 26 6c 30 4f 0d "
    "1b 28 73 31 30 48 08 0d 0d "
    "1b 28 73 31 51 08 0d 0d "
    "1b 26 6c 31 48 0d "
    "0c 0d "
    "1b 7a 0d";
constexpr const char kBytesBCom[] =
    "1b 26 6c 31 4f 0d "
    "1b 28 73 31 36 48 08 0d 0d "
    "1b 28 73 32 51 08 0d 0d "
    "1b 26 6c 33 48 0d";
constexpr const char kBytesCCom[] = "1b 28 73 32 30 48 08 0d 0d";
constexpr const char kReset[] = "1b 45 0d 0a";

// The cases on this guest: without a parallel port, none on /dev/lp0, and
// no lp driver to unload before the USB printer's default case.
std::vector<DeviceCase> CasesOnThisMachine(std::vector<DeviceCase> cases) {
  if (kParallelPort) return cases;
  std::erase_if(cases, [](const DeviceCase& c) {
    return std::string(c.mark) == "/dev/lp0";
  });
  for (DeviceCase& c : cases) {
    if (std::string(c.name) == "usb_default") c.printer = "status=" READY;
  }
  return cases;
}

const std::vector<DeviceCase>& Cases() {
  static const std::vector<DeviceCase> cases = CasesOnThisMachine({
      // Every switch on the parallel port, and the two LPT1 line ends.
      {"lp_a", kLp, kSwitchesA, "/dev/lp0", "", 0, kBytesA},
      {"lp_b", kLp, kSwitchesB, "/dev/lp0", "", 0, kBytesB},
      {"lp_c", kLp, "/CPI:20", "/dev/lp0", "", 0, kBytesC},
      {"lp_colon", kLp,
       "/PORT:LPT1 /TEST /FF /FEED:TRAY /DRAFT /CPI:10 "
       "/PORTRAIT /RESET",
       "/dev/lp0", "", 0, kBytesAColon},
      // No variable: LPT1 is /dev/lp0, which exists here.
      {"lp_default", "", "/RESET", "/dev/lp0", "", 0, kReset},
      // The serial port.
      {"com_a", kCom,
       "/PORT:COM1 /TEST /FF /FEED:TRAY /DRAFT /CPI:10 "
       "/PORTRAIT /RESET",
       "/dev/ttyS1", "", 0, kBytesACom},
      {"com_b", kCom, "/PORT:COM1 /LANDSCAPE /CPI:17 /LQ /FEED:ENVELOPE",
       "/dev/ttyS1", "", 0, kBytesBCom},
      {"com_c", kCom, "/PORT:COM1 /CPI:20", "/dev/ttyS1", "", 0, kBytesCCom},
      {"com2_default", "", "/PORT:COM2 /RESET", "/dev/ttyS1", "", 0,
       "1b 45 0d"},
      // The guest's console: refused, and left as it was.
      {"com_console", "TEV_COM1=" GUEST_CONSOLE, "/PORT:COM1 /RESET", "",
       "watch=" GUEST_CONSOLE, 68, ""},
      // The USB printer, ready and reading.
      {"usb_a", kUsb, kSwitchesA, "", "status=" READY, 0, kBytesA},
      {"usb_b", kUsb, kSwitchesB, "", "status=" READY, 0, kBytesB},
      {"usb_c", kUsb, "/CPI:20", "", "status=" READY, 0, kBytesC},
      {"usb_colon", kUsb,
       "/PORT:LPT1 /TEST /FF /FEED:TRAY /DRAFT /CPI:10 "
       "/PORTRAIT /RESET",
       "", "status=" READY, 0, kBytesAColon},
      // A fault set before the run: the printer takes nothing, so its one
      // receive buffer holds the first line and the second write stalls.
      {"usb_paper_before", kUsb, kStalled, "", "status=" PAPER_OUT "\ttake=0",
       27, kReset, 5000},
      {"usb_error_before", kUsb, kStalled, "", "status=" ERROR_LINE "\ttake=0",
       25, kReset, 5000},
      {"usb_offline_before", kUsb, kStalled, "", "status=" OFF_LINE "\ttake=0",
       24, kReset, 5000},
      // A fault that comes while the printer has stopped reading: it reads
      // the first line, stops, and 1.5 s later reports the fault. The
      // gadget hands its receive buffer back to the controller only on the
      // next read, so the second line already stalls.
      {"usb_paper_while", kUsb, kStalled, "",
       "status=" READY "\ttake=4\tafter=1500\tthen=" PAPER_OUT, 27, kReset,
       5000},
      {"usb_error_while", kUsb, kStalled, "",
       "status=" READY "\ttake=4\tafter=1500\tthen=" ERROR_LINE, 25, kReset,
       5000},
      {"usb_offline_while", kUsb, kStalled, "",
       "status=" READY "\ttake=4\tafter=1500\tthen=" OFF_LINE, 24, kReset,
       5000},
      // Ready but slow: it stops reading for 6 s, then reads on.
      {"usb_slow", kUsb, kStalled, "", "status=" READY "\ttake=4\tpause=6000",
       0, "1b 45 0d 0a 1b 26 6c 31 4f 0d 0a 1b 28 73 31 36 48 08 0d 0d 0a", 0,
       6000},
      // No variable and no parallel printer: LPT1 is the USB printer.
      {"usb_default", "", "/RESET", "", "status=" READY "\tbefore=rmmod lp", 0,
       kReset},
      // A printer whose device ID names no PCL: the bytes go, with a
      // warning; then one that names PCL among others, in the long key
      // names with blanks and no last semicolon: no warning.
      {"usb_no_pcl", kUsb, "/RESET", "",
       "status=" READY
       "\t" GADGET_DEVICE_ID("MFG:TEV;MDL:Photo;COMMAND SET:ESCPL2,BDC;"),
       0, kReset},
      {"usb_pcl_long_keys", kUsb, "/RESET", "",
       "status=" READY "\t" GADGET_DEVICE_ID(
           "MANUFACTURER: TEV ;MODEL:DeskJet;COMMAND SET: MLC, PCL3GUI ,PJL"),
       0, kReset},
      // Unplugged in the middle of the run; last, as the printer stays gone.
      {"usb_unplugged", kUsb, kStalled, "",
       "status=" READY "\ttake=4\tafter=1500\tunplug", 68, kReset, 5000},
  });
  return cases;
}

// The machine's parts found on this host, or why it cannot start.
struct Host {
  std::string qemu, kernel, modules_dir, busybox;
  std::string why_not;
};

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

Host FindHost() {
  Host host;
  const std::string root = kGuestRoot;
  host.qemu = FindInPath(kQemu);
  if (host.qemu.empty()) {
    host.why_not = std::string(kQemu) + " is not installed";
    return host;
  }
  host.busybox = root + "/bin/busybox";
  if (access(host.busybox.c_str(), R_OK) != 0) {
    host.why_not = "busybox (busybox-static) is not installed";
    return host;
  }
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root + "/boot", ignored)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("vmlinuz-", 0) != 0) continue;
    std::string version = name.substr(8);
    std::string modules = root + "/lib/modules/" + version;
    if (!fs::exists(modules + "/modules.dep")) continue;
    if (access(entry.path().c_str(), R_OK) != 0) {
      host.why_not = entry.path().string() + " is not readable by this user";
      continue;
    }
    host.kernel = entry.path().string();
    host.modules_dir = modules;
    host.why_not.clear();
    break;
  }
  if (host.kernel.empty() && host.why_not.empty()) {
    host.why_not = "no " + root + "/boot/vmlinuz-* with its modules (" +
                   kKernelPackage + ")";
  }
  return host;
}

// The modules to load, each after the ones it needs, as paths under
// modules_dir; empty with `missing` set when one is not there.
std::vector<std::string> ModuleOrder(const std::string& modules_dir,
                                     std::string& missing) {
  std::map<std::string, std::vector<std::string>> deps;
  std::map<std::string, std::string> path_of;
  std::ifstream dep(modules_dir + "/modules.dep");
  for (std::string line; std::getline(dep, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string path = line.substr(0, colon);
    std::string name = fs::path(path).filename().string();
    name = name.substr(0, name.find(".ko"));
    path_of[name] = path;
    std::istringstream rest(line.substr(colon + 1));
    for (std::string d; rest >> d;) deps[name].push_back(d);
  }
  std::vector<std::string> order;
  std::set<std::string> seen;
  for (const char* wanted : Modules()) {
    auto it = path_of.find(wanted);
    if (it == path_of.end()) {
      missing = wanted;
      return {};
    }
    // modules.dep lists every module needed, the one needed last first.
    std::vector<std::string> chain = deps[wanted];
    std::reverse(chain.begin(), chain.end());
    chain.push_back(it->second);
    for (const auto& p : chain) {
      if (seen.insert(p).second) order.push_back(p);
    }
  }
  return order;
}

// An initramfs in the "newc" cpio format, written without a cpio tool so
// that the device node of the console needs no privilege.
class Cpio {
 public:
  void Directory(const std::string& name) { Entry(name, 040755, "", 0, 0); }
  void File(const std::string& name, const std::string& bytes,
            unsigned mode = 0644) {
    Entry(name, 0100000 | mode, bytes, 0, 0);
  }
  void CharDevice(const std::string& name, unsigned major, unsigned minor) {
    Entry(name, 020600, "", major, minor);
  }
  std::string Finish() {
    Entry("TRAILER!!!", 0, "", 0, 0);
    return out_;
  }

 private:
  void Entry(const std::string& name, unsigned mode, const std::string& data,
             unsigned rmajor, unsigned rminor) {
    char header[111];
    std::snprintf(header, sizeof header,
                  "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X",
                  ++inode_, mode, 0u, 0u, (mode & 040000) ? 2u : 1u, 0u,
                  static_cast<unsigned>(data.size()), 0u, 0u, rmajor, rminor,
                  static_cast<unsigned>(name.size() + 1), 0u);
    out_.append(header, 110);
    out_.append(name);
    out_.push_back('\0');
    Pad();
    out_.append(data);
    Pad();
  }
  void Pad() {
    while (out_.size() % 4 != 0) out_.push_back('\0');
  }
  std::string out_;
  unsigned inode_ = 0;
};

std::string CaseLine(const DeviceCase& c) {
  std::string line = c.name;
  line += std::string("\tenv=") + c.env + "\targs=" + c.args;
  if (*c.mark) line += std::string("\tmark=") + c.mark;
  if (*c.printer) line += std::string("\t") + c.printer;
  return line + "\n";
}

// What came back from one boot.
struct Machine {
  bool ran = false;
  std::string failure;  // why no results came back
  long long wall_ms = 0;
  std::string console, parallel, serial;
  std::vector<std::string> notes;  // "@@ - ..."
  std::map<std::string, std::map<std::string, std::string>> results;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// Kills the machine by its process id, on every way out.
class QemuProcess {
 public:
  explicit QemuProcess(pid_t pid) : pid_(pid) {}
  ~QemuProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 when the bound ran out (the machine is killed).
  int Wait(long long bound_ms) {
    const long long deadline = MonotonicMs() + bound_ms;
    for (;;) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (MonotonicMs() >= deadline) return -1;
      SleepMs(50);
    }
  }

 private:
  pid_t pid_;
};

void ParseConsole(Machine& m) {
  std::istringstream lines(m.console);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t at = line.find("@@ ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 3));
    std::string name, key;
    words >> name >> key;
    std::string value;
    std::getline(words, value);
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (name == "-") {
      m.notes.push_back(key + " " + value);
    } else {
      m.results[name][key] = value;
    }
  }
}

// Boots the machine once; returns kSkipped after one line on standard
// output when it cannot start here, else 0.
int Boot(const std::string& work_dir) {
  Machine& m = TheMachine();
  Host host = FindHost();
  if (!host.why_not.empty()) {
    std::printf("vm: skipped: %s\n", host.why_not.c_str());
    return kSkipped;
  }
  std::string missing;
  std::vector<std::string> modules = ModuleOrder(host.modules_dir, missing);
  if (modules.empty()) {
    std::printf("vm: skipped: kernel module %s not found in %s\n",
                missing.c_str(), host.modules_dir.c_str());
    return kSkipped;
  }

  fs::remove_all(work_dir);
  fs::create_directories(work_dir);
  Cpio cpio;
  for (const char* dir :
       {"bin", "dev", "proc", "sys", "tmp", "mnt", "modules"}) {
    cpio.Directory(dir);
  }
  cpio.CharDevice("dev/console", 5, 1);
  cpio.File("init", ReadFileBytes(TEV_VM_SOURCE_DIR "/init.sh"), 0755);
  cpio.File("bin/busybox", ReadFileBytes(host.busybox), 0755);
  cpio.File("bin/tev", ReadFileBytes(BuiltTool("tev")), 0755);
  cpio.File("bin/vm_guest", ReadFileBytes(BuiltTool("vm_guest")), 0755);
  for (const char* tool : {"dosdir", "dosattrib"}) {
    cpio.File(std::string("bin/") + tool, ReadFileBytes(BuiltTool(tool)), 0755);
  }
  std::string order;
  for (const auto& path : modules) {
    std::string name = fs::path(path).stem().string();
    cpio.File("modules/" + name + ".ko",
              ReadFileBytes(host.modules_dir + "/" + path));
    order += name + "\n";
  }
  cpio.File("modules/order", order);
  std::string cases;
  for (const auto& c : Cases()) cases += CaseLine(c);
  cpio.File("cases", cases);
  const std::string initrd = work_dir + "/initramfs.cpio";
  WriteFileBytes(initrd, cpio.Finish());

  const std::string console = work_dir + "/console.log";
  const std::string parallel = work_dir + "/parallel.bin";
  const std::string serial = work_dir + "/serial.bin";
  const std::string qemu_err = work_dir + "/qemu.err";
  std::vector<std::string> args = {host.qemu,
                                   "-accel",
                                   "tcg",
                                   "-m",
                                   "256",
                                   "-nodefaults",
                                   "-no-user-config",
                                   "-nographic",
                                   "-monitor",
                                   "none",
                                   "-no-reboot",
                                   "-serial",
                                   "file:" + console};
  if (kParallelPort) {
    args.insert(args.end(), {"-machine", "pc", "-serial", "file:" + serial,
                             "-parallel", "file:" + parallel});
  } else {
    args.insert(
        args.end(),
        {"-machine", "virt", "-cpu", "cortex-a57", "-chardev", "null,id=com1",
         "-device", "pci-serial,chardev=com1", "-chardev",
         "file,id=com2,path=" + serial, "-device", "pci-serial,chardev=com2"});
  }
  args.insert(args.end(),
              {"-kernel", host.kernel, "-initrd", initrd, "-append",
               "console=" GUEST_CONSOLE_NAME " panic=-1 loglevel=1"});
  const long long started = MonotonicMs();
  pid_t pid = fork();
  if (pid == 0) {
    // The machine goes with the test, also when the test is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null_fd = open("/dev/null", O_RDWR);
    int err_fd = open(qemu_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status;
  {
    QemuProcess qemu(pid);
    status = qemu.Wait(kMachineBoundMs);
  }
  m.wall_ms = MonotonicMs() - started;
  m.console = ReadFileBytes(console);
  m.parallel = ReadFileBytes(parallel);
  m.serial = ReadFileBytes(serial);
  std::string errors = ReadFileBytes(qemu_err);
  if (status != 0 && m.console.empty()) {
    // qemu itself did not start: no guest ever ran.
    std::string first = errors.substr(0, errors.find('\n'));
    std::printf("vm: skipped: qemu could not start: %s\n",
                first.empty() ? ("status " + std::to_string(status)).c_str()
                              : first.c_str());
    return kSkipped;
  }
  m.ran = true;
  ParseConsole(m);
  if (status < 0) {
    m.failure = "the machine did not finish within " +
                std::to_string(kMachineBoundMs / 1000) + " s (killed)";
  } else if (std::find(m.notes.begin(), m.notes.end(), "done ") ==
             m.notes.end()) {
    m.failure = "the guest did not finish its cases (qemu status " +
                std::to_string(status) + "): " + errors;
  }
  std::printf("vm: machine ran %.1f s (qemu status %d)\n", m.wall_ms / 1000.0,
              status);
  return 0;
}

// The bytes the host file got between a case's marker and the next marker.
std::string Segment(const std::string& file, const std::string& name) {
  const std::string marker = "@@" + name + "@@";
  std::size_t at = file.find(marker);
  if (at == std::string::npos) return "(no marker)";
  at += marker.size();
  std::size_t next = file.find("@@", at);
  return file.substr(at,
                     next == std::string::npos ? std::string::npos : next - at);
}

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheMachine().ran);
    ASSERT_EQ(TheMachine().failure, "");
  }
};

TEST_F(VmTest, DriversBindInTheGuest) {
  std::string all;
  for (const auto& note : TheMachine().notes) {
    if (note.rfind("dmesg ", 0) == 0) {
      std::printf("guest %s\n", note.c_str() + 6);
      all += note + "\n";
    } else if (note.rfind("error ", 0) == 0) {
      ADD_FAILURE() << "guest: " << note;
    }
  }
  if (kParallelPort) {
    EXPECT_NE(all.find("lp0: using parport0"), std::string::npos) << all;
  }
  EXPECT_NE(all.find("usblp0: USB Bidirectional printer"), std::string::npos)
      << all;
  EXPECT_NE(all.find(kParallelPort ? "ttyS1 at I/O 0x2f8" : "ttyS1 at"),
            std::string::npos)
      << all;
}

TEST_F(VmTest, SerialFrameAsTevSetsIt) {
  auto& result = TheMachine().results["com_a"];
  // Seen from a second descriptor of the port while tev had it open; the
  // port was at 115200 8N1 with DTR and RTS down before.
  EXPECT_EQ(result["frame"], "baud=300 bits=7 parity=even stop=1 dtr=1 rts=1");
  EXPECT_EQ(result["frame_after"],
            "baud=300 bits=7 parity=even stop=1 dtr=1 rts=1");
}

// usblp hands over the gadget's device ID (its pnp_string).
TEST_F(VmTest, DeviceIdWithoutPclIsAWarning) {
  auto& result = TheMachine().results["usb_no_pcl"];
  EXPECT_NE(result["output"].find(
                "tev: /dev/usb/lp0: the printer (TEV Photo) names ESCPL2, BDC "
                "in its device ID but not PCL, so it may print nothing; the "
                "bytes are sent all the same"),
            std::string::npos)
      << result["output"];
  for (const char* named_pcl : {"usb_a", "usb_pcl_long_keys"}) {
    EXPECT_EQ(TheMachine().results[named_pcl]["output"].find("not PCL"),
              std::string::npos)
        << named_pcl;
  }
}

TEST_F(VmTest, SystemConsoleIsRefusedAndLeftAsItWas) {
  auto& result = TheMachine().results["com_console"];
  EXPECT_NE(result["output"].find("tev: " GUEST_CONSOLE
                                  ": is the system console, not a printer"),
            std::string::npos)
      << result["output"];
  ASSERT_FALSE(result["watch_before"].empty());
  EXPECT_EQ(result["watch_after"], result["watch_before"]);
  EXPECT_EQ(result["watch_after"].find("baud=300"), std::string::npos);
}

// The guest's kernel has no getxattrat: the listing reads the value that
// dosattrib stored (archive cleared) the other way, and shows it.
TEST_F(VmTest, ListingShowsStoredAttributesWithoutGetxattrat) {
  auto& listing = TheMachine().results["listing"];
  EXPECT_EQ(listing["exit"], "0");
  EXPECT_EQ(listing["KEPT.TXT"], "00");
  EXPECT_EQ(listing["PLAIN.TXT"], "20");
}

class DeviceCaseTest : public VmTest,
                       public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceCaseTest, BytesStatusAndTime) {
  const DeviceCase& c = GetParam();
  auto& results = TheMachine().results;
  ASSERT_TRUE(results.count(c.name)) << "no result for " << c.name;
  auto& r = results[c.name];
  EXPECT_EQ(r["error"], "");
  EXPECT_EQ(r["timed_out"], "");
  EXPECT_EQ(r["exit"], std::to_string(c.exit)) << r["output"];
  std::string got;
  if (std::string(c.mark) == "/dev/lp0") {
    got = Hex(Segment(TheMachine().parallel, c.name));
  } else if (std::string(c.mark) == "/dev/ttyS1") {
    got = Hex(Segment(TheMachine().serial, c.name));
  } else {
    got = r["received"];
  }
  EXPECT_EQ(got, c.bytes);
  if (c.stall_bound_ms > 0) {
    ASSERT_FALSE(r["stall_ms"].empty()) << "the stall was not measured";
    EXPECT_LE(std::stol(r["stall_ms"]), c.stall_bound_ms);
  }
  if (c.least_ms > 0) {
    EXPECT_GE(std::stol(r["ms"]), c.least_ms);
  }
}

INSTANTIATE_TEST_SUITE_P(Guest, DeviceCaseTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) {
                           return std::string(info.param.name);
                         });

// One line per case, for the log: what tev did on each device.
void PrintSummary() {
  const Machine& m = TheMachine();
  for (const auto& c : Cases()) {
    auto it = m.results.find(c.name);
    if (it == m.results.end()) {
      std::printf("case %-20s no result\n", c.name);
      continue;
    }
    auto get = [&](const char* key) {
      auto f = it->second.find(key);
      return f == it->second.end() ? std::string("-") : f->second;
    };
    std::string note = get("output");
    std::size_t tev_note = note.find("tev: ");
    note = tev_note == std::string::npos ? "" : note.substr(tev_note);
    std::printf(
        "case %-20s exit %-3s %6s ms  stall %5s  event %5s  status %s"
        "  %s\n",
        c.name, get("exit").c_str(), get("ms").c_str(), get("stall_ms").c_str(),
        get("event_ms").c_str(), get("host_status").c_str(), note.c_str());
  }
}

}  // namespace
}  // namespace tev::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int booted = tev::testing::Boot(TEV_VM_WORK_DIR);
  if (booted == tev::testing::kSkipped) {
    // CI must run the machine; there a skip is a failure.
    return std::getenv("TEV_VM_REQUIRED") ? 1 : tev::testing::kSkipped;
  }
  int result = RUN_ALL_TESTS();
  tev::testing::PrintSummary();
  return result;
}
