// The two views of a stereo picture, read from what cameras and editors
// write: an MPO (the first two pictures of its MP index), a JPS (one JPEG,
// the right view on the left), a side-by-side or top-and-bottom picture
// (full or half size, in parallel or cross-eyed order), or two files.
#pragma once
#include <string>
#include <vector>

#include "platform/core/decode/image.h"
#include "programs/s3dpair/pair_failure.h"

enum class PairLayout { Auto, Mpo, Jps, Sbs, SbsHalf, Tb, TbHalf };

// "mpo", "jps", "sbs", "sbs-half", "tb", "tb-half"; false for any other name.
bool pairLayoutByName(const std::string& name, PairLayout& layout);

struct PairInput {
  std::vector<std::string> files;  // one picture, or the left and the right view
  PairLayout layout = PairLayout::Auto;
  bool cross = false;  // side-by-side / top-and-bottom: the right view comes first
  bool swap = false;   // exchange the views at the end
};

struct StereoView {
  Image image;
  // Width over height as the view is meant to be seen: a half-size
  // side-by-side view is squeezed to half its width, so it is twice its
  // pixels' ratio.
  double aspect = 1.0;
};

// Reads both views. On failure false with `failure` set. `notes` collects
// what the user should know of a conversion that went through (an MPO with
// more than two pictures).
bool readStereoViews(const PairInput& input, StereoView& left, StereoView& right, std::vector<std::string>& notes,
                     PairFailure& failure);
