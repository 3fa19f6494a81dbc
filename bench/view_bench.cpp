// What an image view pays once when its picture or its size changes: a 4000 x 3000 photograph
// shrunk by area averaging to the main window's view (320 x 294 at 96 DPI; fitted 320 x 240)
// and to the same view at 200 % (640 x 480).
#include <benchmark/benchmark.h>

#include "bench/warp_inputs.h"
#include "ui/picture_scaling.h"

namespace {

void BM_ShrinkPhotoToView(benchmark::State& state) {
  const rectiq::engine::Raster& photo = rectiq::bench::Photo();
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  for (auto _ : state) {
    rectiq::engine::Raster shown = rectiq::ui::ShrinkByAreaAverage(photo, width, height);
    benchmark::DoNotOptimize(shown.Row(0));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(photo.Width()) * photo.Height() / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShrinkPhotoToView)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);

}  // namespace
