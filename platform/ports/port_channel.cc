// The printer-port channel over a PortDevice.
#include "platform/ports/port_channel.h"

#include <array>
#include <memory>
#include <utility>

#include "platform/error.h"
#include "platform/file_numbers.h"

namespace tev {
namespace {

constexpr std::array<std::pair<std::string_view, PortName>, 8> kPortNames = {{
    {"LPT1", PortName::kPrinterDevice},
    {"LPT1:", PortName::kLpt1},
    {"LPT2:", PortName::kLpt2},
    {"LPT3:", PortName::kLpt3},
    {"COM1:", PortName::kCom1},
    {"COM2:", PortName::kCom2},
    {"COM3:", PortName::kCom3},
    {"COM4:", PortName::kCom4},
}};

PortOpener*& InstalledOpener() {
  static PortOpener* opener = nullptr;
  return opener;
}

class PortFile : public OpenFile {
 public:
  PortFile(PortName port, std::unique_ptr<PortDevice> device)
      : port_(port), device_(std::move(device)) {}
  void Close() override { device_->Close(); }
  void WriteLine(std::initializer_list<std::string_view> items) {
    device_->Write(ChannelLineBytes(port_, items));
  }

 private:
  PortName port_;
  std::unique_ptr<PortDevice> device_;
};

}  // namespace

PortOpener& HostPortOpener();  // platform/linux/ports/host_ports.cc

std::optional<PortName> ParsePortName(std::string_view text) {
  for (const auto& [name, port] : kPortNames) {
    if (name == text) return port;
  }
  return std::nullopt;
}

std::string_view PortNameText(PortName port) {
  return kPortNames[static_cast<std::size_t>(port)].first;
}

PortOpener& Ports() {
  PortOpener* opener = InstalledOpener();
  return opener != nullptr ? *opener : HostPortOpener();
}

ScopedPortOpener::ScopedPortOpener(PortOpener& opener)
    : previous_(InstalledOpener()) {
  InstalledOpener() = &opener;
}

ScopedPortOpener::~ScopedPortOpener() { InstalledOpener() = previous_; }

void OpenPortForOutput(std::string_view name, int file_number) {
  std::optional<PortName> port = ParsePortName(name);
  if (!port) Raise(kErrorBadFileName);
  RequireFreeFileNumber(file_number);
  std::unique_ptr<PortDevice> device = Ports().Open(*port);
  RegisterFile(file_number,
               std::make_unique<PortFile>(*port, std::move(device)));
}

std::string ChannelLineBytes(PortName port,
                             std::initializer_list<std::string_view> items) {
  const bool translate = port == PortName::kLpt1 || port == PortName::kLpt2 ||
                         port == PortName::kLpt3;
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
  if (file == nullptr) Raise(kErrorBadFileNumber);
  file->WriteLine(items);
}

}  // namespace tev
