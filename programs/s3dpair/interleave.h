// The column-interleaved picture s3dtool shows: the left view in the even
// pixel columns, the right view in the odd ones, at most 800 x 600 so the
// program shows it unshrunk (a larger picture is shrunk with the nearest
// texel, which mixes the two views' columns).
#pragma once
#include <string>

#include "platform/core/decode/image.h"
#include "programs/s3dpair/stereo_views.h"

constexpr int kPairMaxWidth = 800;
constexpr int kPairMaxHeight = 600;

// The output's size for a view of pixelWidth x pixelHeight pixels seen at
// `aspect` (width over height): that aspect, as large as fits in 800 x 600
// without enlarging the view's detail, the width even (a column of each
// view per pair of columns), at least 2 x 1.
void interleavedSize(double aspect, int pixelWidth, int pixelHeight, int& outWidth, int& outHeight);

// Resamples each view to half the output's width and its full height, with
// a filtering resampler, and interleaves them. The view with more pixels
// sets the output's shape and size; a view of another shape is fitted
// inside and centred on dark grey.
// Pure black becomes (1, 1, 1) and pure magenta (254, 0, 254): s3dtool's
// colour keys would drop them (black in "S3D VScanLine", magenta in the
// column strips of every effect). False with `why` when memory runs out.
bool interleaveViews(const StereoView& left, const StereoView& right, Image& out, std::string& why);
