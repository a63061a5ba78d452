// The pictures that tell the eyes apart, for TESTGFX/: each column-
// interleaved (the left view in the even pixel columns, the right view in
// the odd ones) and 800 x 600, so s3dtool shows them unshrunk. What each eye
// should see, and what each fault looks like, is in the README's "Checking
// a display".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct EyePattern {
  std::string fileName;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row stride = width
};

// eye_identification.png, crosstalk.png, parallax_ruler.png.
std::vector<EyePattern> eyePatterns();
