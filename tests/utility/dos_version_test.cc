// GetDosVersion against the scripted fake DOS.
#include "utility/dos_version.h"

#include <gtest/gtest.h>

#include "platform/linux/dos/host_dos.h"
#include "tests/support/fake_dos.h"

namespace tev {
namespace {

// Scripts the answer to function 30h and checks the float GetDosVersion makes of it, then asks
// once more with no fake in place, so that the host layer answers.
TEST(DosVersion, CombinesMajorAndHundredthsOfMinor) {
  struct Case {
    std::uint8_t major, minor;
    float expected;
  } cases[] = {
      {4, 0, 4.0f},       {3, 30, 3.3f}, {6, 22, 6.22f}, {5, 0, 5.0f},
      {7, 10, 7.1f},      {3, 3, 3.03f}, {10, 0, 10.0f}, {20, 0, 20.0f},
      {255, 99, 255.99f}, {0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    testing::FakeDos fake;
    fake.Expect(0x30, [&](dos::RegistersLong& r) {
      EXPECT_EQ(r.ax, 0x3000);
      // AL carries the major number and AH the minor: AL 6 with AH 22 gives 6 + 22/100 = 6.22, and
      // a minor of 3 gives 3.03, not 3.3.
      r.ax = dos::Word(c.minor, c.major);
      r.bx = 0x1234;
      r.cx = 0x5678;
    });
    EXPECT_EQ(GetDosVersion(), c.expected)
        << int(c.major) << "." << int(c.minor);
    EXPECT_FALSE(fake.calls()[0].long_form);
  }
}

TEST(DosVersion, HostLayerAnswersFiveOrLater) {
  EXPECT_EQ(GetDosVersion(), 5.0f);
  EXPECT_GE(dos::kHostDosMajor, 5);
}

}  // namespace
}  // namespace tev
