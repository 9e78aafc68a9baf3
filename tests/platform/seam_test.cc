// The seam template: fakes installed for nested scopes, and the real object
// made only when no fake stands in its place.
#include "platform/seam.h"

#include <gtest/gtest.h>

namespace tev {
namespace {

struct Named {
  int id;
};

int real_made = 0;

Named& Real() {
  ++real_made;
  static Named real{0};
  return real;
}

TEST(Seam, ScopesNestAndGiveBackWhatTheyReplaced) {
  real_made = 0;
  Named first{1};
  Named second{2};
  {
    Seam<Named>::Scoped outer(first);
    EXPECT_EQ(Seam<Named>::Or(Real).id, 1);
    {
      Seam<Named>::Scoped inner(second);
      EXPECT_EQ(Seam<Named>::Or(Real).id, 2);
    }
    EXPECT_EQ(Seam<Named>::Or(Real).id, 1);
  }
  EXPECT_EQ(real_made, 0);
  EXPECT_EQ(Seam<Named>::Or(Real).id, 0);
  EXPECT_EQ(real_made, 1);
}

}  // namespace
}  // namespace tev
