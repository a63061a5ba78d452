// Injected faults: which calls of an operation fail.
#include <gtest/gtest.h>

#include <string>

#include "platform/faults.h"

using namespace s3d;

namespace {

// The outcome of successive calls: 'p' passes, 'f' fails.
std::string outcomes(Fault fault, int calls) {
  std::string s;
  for (int i = 0; i < calls; ++i) s += faultFires(fault) ? 'f' : 'p';
  return s;
}

TEST(FaultTest, SkipThenFailThenPass) {
  struct Case {
    int skip, fail;
    const char* expected;
  };
  const Case cases[] = {
      {0, 1, "fppp"},
      {2, 1, "ppfp"},
      {1, 2, "pffp"},
      {0, 0, "pppp"},
      {-3, 2, "ffpp"},  // a negative skip counts as none
      {1, -1, "pppp"},  // so does a negative count of failures
  };
  for (const Case& c : cases) {
    clearFaults();
    injectFault(Fault::CreateQuad, c.skip, c.fail);
    EXPECT_EQ(outcomes(Fault::CreateQuad, 4), c.expected) << c.skip << ", " << c.fail;
  }
  clearFaults();
}

TEST(FaultTest, DefaultFailsForeverAndFaultsAreSeparate) {
  clearFaults();
  injectFault(Fault::BeginScene);
  EXPECT_EQ(outcomes(Fault::GrabSprite, 3), "ppp");
  EXPECT_EQ(outcomes(Fault::BeginScene, 3), "fff");
  injectFault(Fault::BeginScene, 1, 1);  // a new plan replaces the old one
  EXPECT_EQ(outcomes(Fault::BeginScene, 3), "pfp");
  injectFault(Fault::OpenScreen);
  clearFaults();
  EXPECT_EQ(outcomes(Fault::OpenScreen, 2), "pp");
  EXPECT_FALSE(faultFires(Fault::Count));
}

}  // namespace
