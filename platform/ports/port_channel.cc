// The printer-port channel over a PortDevice.
#include "platform/ports/port_channel.h"

#include <array>
#include <memory>
#include <utility>

#include "platform/error.h"
#include "platform/file_numbers.h"
#include "platform/host.h"

namespace tev {
namespace {

// Turns a port's name into a PortId, opens its device through Ports() and registers it as a
// PortFile, which owns the device, under a file number. The free WriteLine finds that file again,
// and ChannelLineBytes makes the bytes that go to the device in a single Write.
constexpr std::array<std::pair<std::string_view, PortId>, 8> kPortNames = {{
    {"LPT1", PortId::kPrinterDevice},
    {"LPT1:", PortId::kLpt1},
    {"LPT2:", PortId::kLpt2},
    {"LPT3:", PortId::kLpt3},
    {"COM1:", PortId::kCom1},
    {"COM2:", PortId::kCom2},
    {"COM3:", PortId::kCom3},
    {"COM4:", PortId::kCom4},
}};

class PortFile : public OpenFile {
 public:
  PortFile(PortId port, std::unique_ptr<PortDevice> device)
      : port_(port), device_(std::move(device)) {}
  void Close() override { device_->Close(); }
  void WriteLine(std::initializer_list<std::string_view> items) {
    device_->Write(ChannelLineBytes(port_, items));
  }

 private:
  PortId port_;
  std::unique_ptr<PortDevice> device_;
};

}  // namespace

std::optional<PortId> ParsePortName(std::string_view text) {
  for (const auto& [name, port] : kPortNames) {
    // The match is exact: "lpt1:" is unknown, and "LPT1" and "LPT1:" are different ports.
    if (name == text) return port;
  }
  return std::nullopt;
}

std::string_view PortNameText(PortId port) {
  // The port's value is the index, so the rows of kPortNames must stay in the order of PortId.
  return kPortNames[static_cast<std::size_t>(port)].first;
}

PortOpener& Ports() { return Seam<PortOpener>::Or(HostPortOpener); }

void OpenPortForOutput(std::string_view name, int file_number) {
  std::optional<PortId> port = ParsePortName(name);
  if (!port) Raise(kErrorBadFileName);
  OpenPortForOutput(*port, file_number);
}

void OpenPortForOutput(PortId port, int file_number) {
  RequireFreeFileNumber(file_number);
  std::unique_ptr<PortDevice> device = Ports().Open(port);
  RegisterFile(file_number,
               std::make_unique<PortFile>(port, std::move(device)));
}

std::string ChannelLineBytes(PortId port,
                             std::initializer_list<std::string_view> items) {
  // The name without a colon, kPrinterDevice, is not translated: the item "A\rB" keeps its three
  // bytes there and becomes 41 0D 0A 42 on LPT1:.
  const bool translate =
      port == PortId::kLpt1 || port == PortId::kLpt2 || port == PortId::kLpt3;
  std::string bytes;
  for (std::string_view item : items) {
    for (char c : item) {
      bytes += c;
      if (translate && c == '\r') bytes += '\n';
    }
  }
  bytes += IsSerial(port) ? "\r" : "\r\n";
  return bytes;
}

void WriteLine(int file_number, std::initializer_list<std::string_view> items) {
  auto* file = dynamic_cast<PortFile*>(FindFile(file_number));
  // The cast gives null for a file of another kind too, so both cases raise the same error.
  if (file == nullptr) Raise(kErrorBadFileNumber);
  file->WriteLine(items);
}

}  // namespace tev
