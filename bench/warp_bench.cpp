// The warp on a photograph-sized source: 4000 x 3000 with a realistic keystone trapezoid and
// the automatic output size, nearest and bicubic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/warp_inputs.h"
#include "engine/keystone_warp.h"
#include "engine/warp_simd.h"

namespace {

using rectiq::bench::kQuad;
using rectiq::bench::Photo;
using rectiq::engine::PixelQuad;
using rectiq::engine::Raster;

// Arguments: bicubic (0/1), worker threads (0: the hardware's), certified fast path (0/1).
void BM_Warp(benchmark::State& state) {
  const bool bicubic = state.range(0) != 0;
  rectiq::engine::WarpOptions options;
  options.threads = int(state.range(1));
  options.certified = state.range(2) != 0;
  rectiq::engine::WarpCounts counts;
  options.counts = &counts;
  Raster source = Photo();
  options.bicubic = bicubic;
  Raster corrected;
  for (auto _ : state) {
    rectiq::engine::CorrectTrapezoid(kQuad, 0, 0, source, corrected, options);
    benchmark::DoNotOptimize(corrected.Row(0));
  }
  const double pixels = double(corrected.Width()) * corrected.Height();
  state.counters["out_px"] = pixels;
  state.counters["Mpx/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["fallback_%"] =
      100.0 * double(counts.positionFallbacks + counts.samplerFallbacks) / double(counts.pixels);
  state.SetLabel(std::to_string(corrected.Width()) + " x " + std::to_string(corrected.Height()) +
                 (bicubic ? " bicubic" : " nearest") + (options.certified ? "" : " extended only"));
}
BENCHMARK(BM_Warp)
    ->ArgNames({"bicubic", "threads", "certified"})
    ->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// How the share of pixels that fall back to the extended definition changes with the kind of
// quadrilateral, on the same source. Arguments: kind (below), bicubic (0/1); one thread.
struct QuadKind {
  const char* name;
  PixelQuad quad;
  int w, h;  // 0, 0: the warp chooses
};
const QuadKind kKinds[] = {
    {"mild keystone", {{{400, 360}, {3600, 600}, {3800, 2700}, {240, 2550}}}, 0, 0},
    {"strong keystone", {{{1400, 150}, {2600, 150}, {3999, 2850}, {0, 2850}}}, 0, 0},
    {"nearly degenerate", {{{80, 300}, {3920, 300}, {2080, 1800}, {1920, 1800}}}, 3400, 2600},
    {"minifying", {{{0, 0}, {3999, 150}, {3880, 2999}, {80, 2880}}}, 1199, 899},
    {"magnifying", {{{1800, 1350}, {2200, 1380}, {2240, 1680}, {1760, 1650}}}, 3999, 2999},
    {"axis-aligned 1:1", {{{0, 0}, {3999, 0}, {3999, 2999}, {0, 2999}}}, 0, 0},
};

void BM_WarpKinds(benchmark::State& state) {
  const QuadKind& kind = kKinds[state.range(0)];
  const bool bicubic = state.range(1) != 0;
  rectiq::engine::WarpOptions options;
  options.threads = 1;
  rectiq::engine::WarpCounts counts;
  options.counts = &counts;
  Raster source = Photo();
  options.bicubic = bicubic;
  Raster corrected;
  for (auto _ : state) {
    rectiq::engine::CorrectTrapezoid(kind.quad, kind.w, kind.h, source, corrected, options);
  }
  state.counters["out_px"] = double(corrected.Width()) * corrected.Height();
  state.counters["position_fallback_%"] =
      100.0 * double(counts.positionFallbacks) / double(counts.pixels);
  state.counters["sampler_fallback_%"] =
      100.0 * double(counts.samplerFallbacks) / double(counts.pixels);
  state.counters["single_sample_%"] = 100.0 * double(counts.singleSamples) / double(counts.pixels);
  state.SetLabel(std::string(kind.name) + (bicubic ? ", bicubic" : ", nearest"));
}
BENCHMARK(BM_WarpKinds)
    ->ArgNames({"kind", "bicubic"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each instruction set's kernels on the bench's trapezoid, bicubic, one thread: what a
// processor without the widest ones gets. Argument: the WarpSimd level.
void BM_WarpInstructionSets(benchmark::State& state) {
  const auto simd = rectiq::engine::WarpSimd(state.range(0));
  if (simd > rectiq::engine::WidestWarpSimd()) {
    state.SkipWithError("not supported by this CPU");
    return;
  }
  const rectiq::engine::ScopedWarpSimdLimit limit(simd);
  rectiq::engine::WarpOptions options;
  options.threads = 1;
  Raster source = Photo();
  options.bicubic = true;
  Raster corrected;
  for (auto _ : state) {
    rectiq::engine::CorrectTrapezoid(kQuad, 0, 0, source, corrected, options);
  }
  state.SetLabel(rectiq::engine::WarpSimdName(simd));
}
BENCHMARK(BM_WarpInstructionSets)
    ->ArgName("simd")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
