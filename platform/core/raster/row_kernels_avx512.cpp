// The row kernels for x86-64-v4 processors (AVX-512), built with their flags
// (see CMakeLists.txt); used only where the processor has them.
#if defined(S3D_X86_KERNELS)
#if !defined(__AVX512F__)
#error "row_kernels_avx512.cpp needs the AVX-512 compile flags"
#endif
#define S3D_KERNEL_NAMESPACE avx512_kernels
#define S3D_KERNEL_TABLE kAvx512RowKernels
#include "platform/core/raster/row_kernels_vector.inc"
#endif
