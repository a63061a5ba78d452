// Which row kernels the batched rasteriser uses: the widest kind the
// processor has, unless S3D_DRAW_KERNELS names another (for benchmarks and
// bug reports). Each kind gives exactly the same pixels.
#pragma once
#include <string>
#include "platform/core/raster/row_kernels.h"
#include "platform/types.h"

// In order of width: a processor with one kind has every kind before it.
// Avx512OnAvx2 is the AVX-512 kernels' 16-lane source built for AVX2: never
// drawn with, it lets the tests run the 16-lane code on an AVX2 processor.
enum class KernelKind { Baseline, Avx2, Avx512, Avx512OnAvx2 };
// The kinds S3D_DRAW_KERNELS names.
constexpr KernelKind kKernelKinds[] = {KernelKind::Baseline, KernelKind::Avx2, KernelKind::Avx512};
// The kinds the equivalence tests hold to the reference.
constexpr KernelKind kTestedKernelKinds[] = {KernelKind::Baseline, KernelKind::Avx2, KernelKind::Avx512,
                                             KernelKind::Avx512OnAvx2};

// "baseline", "avx2", "avx512": the names S3D_DRAW_KERNELS takes;
// "avx512_on_avx2" for the tests' kind.
const char* kernelKindName(KernelKind kind);
// The widest kind this processor (and this build) has: the default.
KernelKind widestKernelKind();
bool kernelKindAvailable(KernelKind kind);

// What a value of S3D_DRAW_KERNELS (nullptr: not set) comes to on a
// processor whose widest kind is `widest`: the kind to use and, when the
// value cannot be followed, a line saying so.
struct KernelSetting {
  KernelKind kind = KernelKind::Baseline;
  std::string problem;
};
KernelSetting kernelSettingFor(const char* value, KernelKind widest);

// The kind in use. The first use reads S3D_DRAW_KERNELS and says on
// standard error when it cannot be followed.
KernelKind currentKernelKind();
// Uses that kind from now on (tests and benchmarks); false, changing
// nothing, when the processor lacks it.
bool chooseDrawKernels(KernelKind kind);

// The table of the kind in use.
const RowKernels& rowKernels();
// Splits a row of width pixels into its even and odd columns, with the
// kernels in use.
void splitColumns(const s3d::Pixel* row, int width, s3d::Pixel* even, s3d::Pixel* odd);
