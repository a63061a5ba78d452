// The AVX-512 kernels' source at their 16 lanes, built with the AVX2 flags
// (see CMakeLists.txt): the compiler lowers the 16-lane vectors to pairs of
// AVX2 registers. Never chosen to draw with; it lets the equivalence tests
// hold the 16-lane code to the reference on a processor without AVX-512.
#if defined(S3D_X86_KERNELS)
#if !defined(__AVX2__)
#error "row_kernels_avx512_on_avx2.cpp needs the AVX2 compile flags"
#endif
#define S3D_LANES 16
#define S3D_KERNEL_NAMESPACE avx512_on_avx2_kernels
#define S3D_KERNEL_TABLE kAvx512OnAvx2RowKernels
#include "platform/core/raster/row_kernels_vector.inc"
#endif
