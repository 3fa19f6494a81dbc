// The warp on a photograph-sized source: 4000 x 3000 with a realistic keystone trapezoid and
// the automatic output size, nearest and bicubic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/warp_inputs.h"
#include "engine/keystone_warp.h"

namespace {

using rectiq::bench::kQuad;
using rectiq::bench::Photo;
using rectiq::bench::QuietOutlets;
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
  QuietOutlets outlets(bicubic);
  Raster corrected;
  for (auto _ : state) {
    rectiq::engine::CorrectTrapezoid(kQuad, 0, 0, source, corrected, outlets, options);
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

}  // namespace
