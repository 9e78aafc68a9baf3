// A scripted fake DOS: each expected call checks the registers it receives
// and answers what the test says.
#ifndef TEV_TESTS_SUPPORT_FAKE_DOS_H_
#define TEV_TESTS_SUPPORT_FAKE_DOS_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/dos/registers.h"

namespace tev::testing {

class FakeDos : public dos::InterruptHandler {
 public:
  // Checks the registers (with EXPECT_*) and writes the answer into them.
  using Answer = std::function<void(dos::RegistersLong&)>;

  struct Call {
    std::uint8_t number;
    dos::RegistersLong registers;  // as received
    bool long_form;
  };

  FakeDos();
  ~FakeDos() override;  // fails the test when an expected call never came

  // The next call must be INT 21h with AH = `function` (AX = `function`
  // when `function` is above FFh, as for 4300h).
  FakeDos& Expect(std::uint16_t function, Answer answer = {});

  void Interrupt(std::uint8_t number, dos::RegistersLong& registers,
                 bool long_form) override;

  const std::vector<Call>& calls() const { return calls_; }

 private:
  struct Expectation {
    std::uint16_t function;
    Answer answer;
  };
  std::deque<Expectation> expected_;
  std::vector<Call> calls_;
  dos::ScopedInterruptHandler installed_;
};

// Answers that set or clear the carry flag.
inline void SetCarry(dos::RegistersLong& r, std::uint16_t ax) {
  r.ax = ax;
  r.flags |= dos::kCarryFlag;
}
inline void ClearCarry(dos::RegistersLong& r) { r.flags &= ~dos::kCarryFlag; }

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_FAKE_DOS_H_
