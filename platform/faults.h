// Injectable failures, so tests can reach every path that handles a 0.
#pragma once

namespace s3d {
enum class Fault {
  InitQuadSystem,
  InitMouse,
  OpenWindow,
  CreateMenu,
  OpenScreen,
  CreateQuad,
  GrabSprite,
  BeginScene,  // beginQuads cannot begin a scene
  Count
};
}  // namespace s3d

// After `skipCalls` calls that succeed, the next `failCount` calls fail.
void injectFault(s3d::Fault fault, int skipCalls = 0, int failCount = 1 << 30);
void clearFaults();
// Called by the operation itself: true when this call must fail.
bool faultFires(s3d::Fault fault);
