// The row kernels: the few loops that write most pixels of a batch. One
// source (row_kernels_vector.inc) is compiled once per instruction-set kind
// (row_kernels_baseline.cpp, row_kernels_avx2.cpp, row_kernels_avx512.cpp;
// row_kernels_avx512_on_avx2.cpp for the tests),
// each with its own compile flags and namespace; kernel_choice.cpp picks the
// table of the widest kind the processor has, or the one asked for.
//
// Files built for a wider instruction set than the process may run on must
// leave no code behind that other files could link to: they define only
// their table and functions of their own namespace, and use nothing of the
// headers they include but types.
#pragma once
#include <cstddef>

#include "platform/core/raster/draw_batch.h"

struct RowKernels {
  // The whole row set to one pixel.
  void (*fillRow)(s3d::Pixel* dstRow, int width, s3d::Pixel colour);
  // A row cut into its even and its odd columns.
  void (*splitColumns)(const s3d::Pixel* row, int width, s3d::Pixel* even, s3d::Pixel* odd);
  // A copying run over one row: blocks [first, end) of it.
  void (*runRow)(const Run& run, const RunRow& rr, const RunBlock* first, const RunBlock* end, s3d::Pixel* dstRow);
  // A pair of copying runs over one row (see Group::pair); the second run
  // reads a snapshot or one texel (the key where it leaves the row alone);
  // with fromClear the row still waits for its clear, which every block
  // puts under its pixels.
  void (*pairRow)(const Run& first, const RunRow& a, const Run& second, const RunRow& s, const RunBlock* blocks,
                  const PairBlock* from, const PairBlock* end, int width, s3d::Pixel clearColour, bool fromClear,
                  s3d::Pixel* dstRow);
  // A copying wide draw over one row; dstRow points at its column x0.
  void (*wideCopyRow)(const WideOp& op, const s3d::Pixel* srcRow, const int* columns, s3d::Pixel* keep, s3d::Pixel* dstRow);
  // The same with a texel run laid over it (see Group::overlaidByNext):
  // blocks is the run's chain, one block per 16 columns from dstRow on.
  void (*wideCopyOverlaidRow)(const WideOp& op, const s3d::Pixel* srcRow, const int* columns, s3d::Pixel* keep,
                              const RunBlock* blocks, s3d::Pixel texel, s3d::Pixel* dstRow);
};

extern const RowKernels kBaselineRowKernels;
#if defined(S3D_X86_KERNELS)
extern const RowKernels kAvx2RowKernels;
extern const RowKernels kAvx512RowKernels;
extern const RowKernels kAvx512OnAvx2RowKernels;  // for the tests only
#endif

