// Injected failures: each fault counts the calls of its operation, lets a
// number of them pass and then fails a number of them. Only the operations
// that ask faultFires can be made to fail.
#include "platform/faults.h"

using namespace s3d;

namespace {
struct FaultPlan {
  int skip = 0;  // calls still to pass
  int fail = 0;  // calls to fail after those
};

constexpr int kFaultCount = static_cast<int>(Fault::Count);
FaultPlan plans[kFaultCount];

FaultPlan* planOf(Fault fault) {
  const int i = static_cast<int>(fault);
  return i >= 0 && i < kFaultCount ? &plans[i] : nullptr;
}
}  // namespace

void injectFault(Fault fault, int skipCalls, int failCount) {
  FaultPlan* p = planOf(fault);
  if (!p) return;
  p->skip = skipCalls > 0 ? skipCalls : 0;
  p->fail = failCount > 0 ? failCount : 0;
}

void clearFaults() {
  for (FaultPlan& p : plans) p = FaultPlan{};
}

bool faultFires(Fault fault) {
  FaultPlan* p = planOf(fault);
  if (!p || p->fail == 0) return false;
  if (p->skip > 0) {
    --p->skip;
    return false;
  }
  --p->fail;
  return true;
}
