// The Qt tests share one application object, made the way the program makes
// it, once the tests are about to run (not while they are only listed).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"

namespace {
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!platformStartup()) std::abort();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new QtEnvironment);
  return RUN_ALL_TESTS();
}
