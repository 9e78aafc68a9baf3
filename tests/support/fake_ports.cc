// The fake port table.
#include "tests/support/fake_ports.h"

#include "platform/error.h"

namespace tev::testing {
namespace {

// Records what is written to each opened port in the table of FakePorts, which must outlive its
// devices. A device keeps its entry's index instead of a reference, because opening another port
// can move the entries.
class FakeDevice : public PortDevice {
 public:
  FakeDevice(FakePorts& ports, std::vector<FakePorts::Opened>& opened,
             std::size_t index)
      : ports_(ports), opened_(opened), index_(index) {}
  void Write(std::string_view bytes) override {
    ++writes_;
    // Checked after counting, so 0 matches no write, and before recording the bytes.
    if (ports_.fail_write_at == writes_) Raise(ports_.fail_write_code);
    opened_[index_].bytes.append(bytes);
    opened_[index_].writes.emplace_back(bytes);
  }
  void Close() override {
    // Marked before the scripted failure, so a failed close still counts as closed.
    opened_[index_].closed = true;
    if (ports_.fail_close_code) Raise(*ports_.fail_close_code);
  }

 private:
  FakePorts& ports_;
  std::vector<FakePorts::Opened>& opened_;
  std::size_t index_;
  int writes_ = 0;
};

}  // namespace

std::unique_ptr<PortDevice> FakePorts::Open(PortId port) {
  if (fail_open_code) Raise(*fail_open_code);
  opened_.push_back({port, {}, {}, false});
  return std::make_unique<FakeDevice>(*this, opened_, opened_.size() - 1);
}

}  // namespace tev::testing
