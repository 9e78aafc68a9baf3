// Printer and serial ports as the host reaches them, behind one seam.
#ifndef TEV_PLATFORM_PORTS_PORTS_H_
#define TEV_PLATFORM_PORTS_PORTS_H_

#include <memory>
#include <optional>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/seam.h"

namespace tev {

// Which port a channel is opened on, one for each name it may be opened
// under (ParsePortName gives it from the text). kPrinterDevice is "LPT1"
// without a colon: the DOS printer device, a channel of its own beside LPT1:.
enum class PortId {
  kPrinterDevice,
  kLpt1,
  kLpt2,
  kLpt3,
  kCom1,
  kCom2,
  kCom3,
  kCom4,
};

// "LPT1" gives kPrinterDevice, "LPT1:" kLpt1, ... "COM4:" kCom4; any other
// text (another case, no colon on the others) gives nothing.
std::optional<PortId> ParsePortName(std::string_view text);

// The text a port is opened under, as ParsePortName takes it.
std::string_view PortNameText(PortId port);

inline bool IsSerial(PortId port) { return port >= PortId::kCom1; }

// What a write refused without a printer status raises: 57 on the printer
// device "LPT1" and on the serial ports, 68 on LPT1: to LPT3:.
inline int RefusedWriteCode(PortId port) {
  switch (port) {
    case PortId::kLpt1:
    case PortId::kLpt2:
    case PortId::kLpt3:
      return kErrorDeviceUnavailable;
    default:
      return kErrorDeviceIo;
  }
}

// One open host device. Failures raise the channel's codes (24, 25, 27, 57,
// 68), which depend on the name the port was opened under.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Hands over every byte before it returns, or raises.
  virtual void Write(std::string_view bytes) = 0;
  // Sends what is queued and releases the device; may raise.
  virtual void Close() = 0;
};

// Opens the host device behind a port name; raises when it cannot.
class PortOpener {
 public:
  virtual ~PortOpener() = default;
  virtual std::unique_ptr<PortDevice> Open(PortId port) = 0;
};

// The opener in use: the host's port table unless a test installed another.
PortOpener& Ports();

// Installs `opener` for the lifetime of the object (tests).
using ScopedPortOpener = Seam<PortOpener>::Scoped;

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_PORTS_H_
