// The scripted fake DOS.
#include "tests/support/fake_dos.h"

#include <gtest/gtest.h>

namespace tev::testing {

// Keeps a queue of expected DOS calls: Expect() appends to it, Interrupt() takes the front entry
// for each call, and the destructor fails the test if entries are left.
FakeDos::FakeDos() : installed_(*this) {}

FakeDos::~FakeDos() {
  EXPECT_TRUE(expected_.empty())
      << expected_.size() << " expected DOS call(s) never came, first "
      << std::hex << expected_.front().function << "h";
}

FakeDos& FakeDos::Expect(std::uint16_t function, Answer answer) {
  expected_.push_back({function, std::move(answer)});
  return *this;
}

void FakeDos::Interrupt(std::uint8_t number, dos::RegistersLong& registers,
                        bool long_form) {
  // Copied before the answer changes the registers, so calls() shows them as received, unexpected
  // calls included.
  calls_.push_back({number, registers, long_form});
  EXPECT_EQ(number, dos::kDosInterrupt);
  if (expected_.empty()) {
    ADD_FAILURE() << "unexpected DOS call, AX=" << std::hex << registers.ax;
    registers.flags |= dos::kCarryFlag;
    return;
  }
  Expectation next = std::move(expected_.front());
  expected_.pop_front();
  // An expected 3Dh matches AX=3D02h by its high byte, while 4300h must equal the whole of AX.
  const std::uint16_t got =
      next.function > 0xFF ? registers.ax : dos::High(registers.ax);
  EXPECT_EQ(got, next.function) << std::hex << "function " << next.function
                                << "h expected, AX=" << registers.ax << "h";
  if (next.answer) next.answer(registers);
}

}  // namespace tev::testing
