// The row kernels for every processor: SSE2 on x86-64, NEON on ARM64 (both
// part of the base instruction set), or whatever vectors the compiler has.
#define S3D_KERNEL_NAMESPACE baseline_kernels
#define S3D_KERNEL_TABLE kBaselineRowKernels
#include "platform/core/raster/row_kernels_vector.inc"
