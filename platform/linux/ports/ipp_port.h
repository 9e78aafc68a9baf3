// IPP printers: ipp:// and ipps:// entries of the port table. The run's
// bytes go to the printer as one Print-Job through the helper program
// tev-ipp, which alone links libcups, so that tev stays a static program.
#ifndef TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/ports/ports.h"

namespace tev {

inline constexpr std::string_view kDefaultIppPort = "631";

struct IppLocation {
  bool secure = false;   // ipps://: TLS from the start
  std::string host;      // a name, an IPv4 address, or an IPv6 address
  std::string port;      // decimal, 1 to 65535
  std::string resource;  // the path on the printer, from its first '/'
};

// Splits ipp://HOST[:PORT]/PATH or ipps://... (an IPv6 address in
// brackets). PATH takes only the characters a URI path may hold unescaped,
// and %XX escapes; no query or fragment. Nothing when the text is not of
// that form.
std::optional<IppLocation> ParseIppLocation(std::string_view location);

// True when `location` names an IPP printer (ipp://... or ipps://...).
bool IsIppLocation(std::string_view location);

// How tev and tev-ipp agree on the outcome of a job: the helper writes one
// of these words, a tab and the note as one line on its standard output.
inline constexpr std::string_view kIppCompleted = "completed";
inline constexpr std::string_view kIppOutOfPaper = "paper";
inline constexpr std::string_view kIppStopped = "stopped";
inline constexpr std::string_view kIppFault = "fault";
inline constexpr std::string_view kIppRefused = "refused";
inline constexpr std::string_view kIppUnavailable = "unavailable";
inline constexpr std::string_view kIppTimeout = "timeout";

// The code an outcome word raises on `port` (0 for a completed job, the
// port's refused-write code for a refused one); nothing for another word.
std::optional<int> IppOutcomeCode(std::string_view outcome, PortId port);

// The helper program: tev-ipp in the libexec directory that belongs to the
// running program's own directory (found through /proc/self/exe, never
// through PATH or the environment); empty when the program's own path is
// not known.
std::string IppHelperPath();

// Runs another program in place of the helper for the lifetime of the
// object (tests).
class ScopedIppHelper {
 public:
  explicit ScopedIppHelper(std::string path);
  ~ScopedIppHelper();
  ScopedIppHelper(const ScopedIppHelper&) = delete;
  ScopedIppHelper& operator=(const ScopedIppHelper&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Checks `location` and the helper; the bytes written collect until the
// closing sends them. A malformed address or a missing helper raises 68.
std::unique_ptr<PortDevice> OpenIppPort(PortId port,
                                        const std::string& location);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_IPP_PORT_H_
