// Drawing: one renderEffect call per effect on the worst-case picture (every
// one of the 1281 columns drawn), beside one memcpy of the whole back
// buffer; and sliceColumns alone for the same 1281 strips. Each with every
// kind of row kernels the processor has.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "bench/bench_support.h"
#include "platform/core/raster/kernel_choice.h"
#include "picture/columns.h"
#include "picture/source_picture.h"
#include "render/effects.h"

using namespace s3d;

namespace {

constexpr int kBackWidth = 1280;
constexpr int kBackHeight = 1024;

void BM_MemcpyBackBuffer(benchmark::State& state) {
  const std::size_t count = std::size_t{kBackWidth} * kBackHeight;
  std::vector<Pixel> from(count, 0x123456u), to(count, 0u);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), count * sizeof(Pixel));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyBackBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Worst case: the picture fits to 1279.6 x 1023.4, so R = 1280, the strips
// are 1024 rows tall and lie inside the back buffer, and every column is
// drawn. The effect is chosen through its menu command, as a user would.
void renderEffectBench(benchmark::State& state, int menuId) {
  bench::startProgram(bench::pictures().worstCase, bench::pictures().raster);
  bench::runMenu(menuId);
  if (nearest(app.viewWidth) != 1280 || app.columnQuads.size() != 1281) {
    state.SkipWithError("the worst-case picture did not fit to R = 1280");
  }
  app.shiftA = 2;
  app.shiftB = -2;
  for (auto _ : state) renderEffect(app.effectMode);
  bench::stopProgram();
}

// Every loop below runs once per kind of row kernels this processor has,
// named <loop>_<kind>, with that kind chosen for its duration.
class KernelScope {
 public:
  explicit KernelScope(KernelKind kind) : before_(currentKernelKind()) { chooseDrawKernels(kind); }
  ~KernelScope() { chooseDrawKernels(before_); }

 private:
  KernelKind before_;
};

// sliceColumns right after presentPicture, as every caller runs it: the
// present is outside the timing, the freeing of the previous strips inside.
void sliceColumnsBench(benchmark::State& state) {
  bench::startProgram(bench::pictures().worstCase, bench::pictures().raster);
  for (auto _ : state) {
    state.PauseTiming();
    presentPicture();
    state.ResumeTiming();
    sliceColumns();
  }
  if (app.columnQuads.size() != 1281 || app.columnQuads[1279] == 0)
    state.SkipWithError("slicing did not make 1281 strips");
  bench::stopProgram();
}

const bool registered = [] {
  const struct {
    const char* name;
    int menuId;
  } effects[] = {{"AquaContur", MenuAquaContur},
                 {"OnePixVScan", MenuOnePixVScan},
                 {"DynamicVScan", MenuDynamicVScan},
                 {"VScanLine", MenuVScanLine}};
  for (KernelKind kind : kKernelKinds) {
    if (!kernelKindAvailable(kind)) continue;
    const std::string suffix = std::string("_") + kernelKindName(kind);
    for (const auto& e : effects) {
      const int menuId = e.menuId;
      benchmark::RegisterBenchmark((std::string("BM_RenderEffect_") + e.name + suffix).c_str(),
                                   [kind, menuId](benchmark::State& state) {
                                     const KernelScope scope(kind);
                                     renderEffectBench(state, menuId);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark(("BM_SliceColumns1281" + suffix).c_str(),
                                 [kind](benchmark::State& state) {
                                   const KernelScope scope(kind);
                                   sliceColumnsBench(state);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
