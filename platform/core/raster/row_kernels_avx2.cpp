// The row kernels for x86-64-v3 processors (AVX2), built with their flags
// (see CMakeLists.txt); used only where the processor has them.
#if defined(S3D_X86_KERNELS)
#if !defined(__AVX2__)
#error "row_kernels_avx2.cpp needs the AVX2 compile flags"
#endif
#define S3D_KERNEL_NAMESPACE avx2_kernels
#define S3D_KERNEL_TABLE kAvx2RowKernels
#include "platform/core/raster/row_kernels_vector.inc"
#endif
