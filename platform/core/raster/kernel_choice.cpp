// Picks the row kernels once, from what the processor reports through the
// compiler's cpuid support (the same on Linux and on Windows).
#include "platform/core/raster/kernel_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/raster/row_kernels.h"

namespace {

// Indexed by the enum's value, so the names must stand in the order of KernelKind.
const char* const kNames[] = {"baseline", "avx2", "avx512", "avx512_on_avx2"};

KernelKind detectWidest() {
#if defined(S3D_X86_KERNELS)
  __builtin_cpu_init();
  // The features the kinds are compiled for (x86-64-v3 and -v4); the
  // compiler's check also asks the system whether it saves the registers.
  const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  // Building on v3 keeps the kinds nested: a processor that reports Avx512 also passes for Avx2,
  // which the comparisons by order below rely on.
  const bool v4 = v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                  __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                  __builtin_cpu_supports("avx512cd");
  if (v4) return KernelKind::Avx512;
  if (v3) return KernelKind::Avx2;
#endif
  return KernelKind::Baseline;
}

// In a build without S3D_X86_KERNELS every kind comes to the baseline table.
const RowKernels& tableOf(KernelKind kind) {
#if defined(S3D_X86_KERNELS)
  if (kind == KernelKind::Avx512) return kAvx512RowKernels;
  if (kind == KernelKind::Avx2) return kAvx2RowKernels;
  if (kind == KernelKind::Avx512OnAvx2) return kAvx512OnAvx2RowKernels;
#endif
  (void)kind;
  return kBaselineRowKernels;
}

struct Choice {
  KernelKind kind;
  const RowKernels* table;
};

// Made on the first call, so the environment is read, and a problem printed, once at most. The
// reference is writable so that chooseDrawKernels can replace kind and table together.
Choice& choice() {
  static Choice c = [] {
    const KernelSetting setting = kernelSettingFor(std::getenv("S3D_DRAW_KERNELS"), widestKernelKind());
    if (!setting.problem.empty()) std::fprintf(stderr, "%s\n", setting.problem.c_str());
    return Choice{setting.kind, &tableOf(setting.kind)};
  }();
  return c;
}

}  // namespace

const char* kernelKindName(KernelKind kind) { return kNames[static_cast<int>(kind)]; }

KernelKind widestKernelKind() {
  static const KernelKind widest = detectWidest();
  return widest;
}

bool kernelKindAvailable(KernelKind kind) {
  // This kind stands last in the enum, so the plain comparison would refuse it even where AVX2 is
  // there (3 <= 1 is false).
  if (kind == KernelKind::Avx512OnAvx2) return widestKernelKind() >= KernelKind::Avx2;
  return kind <= widestKernelKind();
}

KernelSetting kernelSettingFor(const char* value, KernelKind widest) {
  KernelSetting s;
  s.kind = widest;
  if (!value || !*value) return s;
  const std::string asked = std::string("S3D_DRAW_KERNELS=") + value;
  const std::string fallback = std::string("; drawing with the ") + kernelKindName(widest) + " kernels";
  for (KernelKind kind : kKernelKinds) {
    if (std::strcmp(value, kernelKindName(kind)) != 0) continue;
    // With "avx512" where the widest is Avx2, 2 <= 1 fails: the kind stays Avx2 and the problem
    // says so.
    if (kind <= widest) s.kind = kind;
    else s.problem = asked + ": not available on this processor" + fallback;
    return s;
  }
  // "avx512_on_avx2" ends up here too, as kKernelKinds leaves it out, and so does "AVX2": the
  // comparison heeds case.
  s.problem = asked + ": not a kind of drawing kernels (baseline, avx2, avx512)" + fallback;
  return s;
}

KernelKind currentKernelKind() { return choice().kind; }

bool chooseDrawKernels(KernelKind kind) {
  if (!kernelKindAvailable(kind)) return false;
  choice() = Choice{kind, &tableOf(kind)};
  return true;
}

// drawRows fetches this once per batch, so all rows of a batch go through one table.
const RowKernels& rowKernels() { return *choice().table; }

void splitColumns(const s3d::Pixel* row, int width, s3d::Pixel* even, s3d::Pixel* odd) {
  rowKernels().splitColumns(row, width, even, odd);
}
