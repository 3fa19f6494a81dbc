// Rectiq's warp beside OpenCV's warpPerspective on the same source, corners and output size:
// the speed to measure ourselves against. Built only where OpenCV is installed. Run with
// --benchmark_enable_random_interleaving=true so that both see the same machine load. The CPU
// time is the process's, all threads together.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/warp_inputs.h"
#include "engine/keystone_warp.h"
#include "engine/warp_simd.h"
#include "platform/raster_memory.h"

namespace {

using rectiq::bench::kQuad;
using rectiq::bench::Photo;
using rectiq::engine::Raster;

// Both programs' rasters (the shared source, each one's output) in huge pages where Linux gives
// them, as in rectiq-cli: with ordinary pages the times moved by 15 % from process to process
// with where the source happened to lie.
const bool kHugePages = (rectiq::platform::UseHugePagesForRasters(), true);

// The output size the warp chooses for kQuad (its size estimate), taken from one warp.
cv::Size OutputSize() {
  static const cv::Size size = [] {
    Raster source = Photo();
    Raster corrected;
    rectiq::engine::CorrectTrapezoid(kQuad, 0, 0, source, corrected);
    return cv::Size(corrected.Width(), corrected.Height());
  }();
  return size;
}

// Arguments: bicubic (0/1). OpenCV on one thread.
void BM_OpenCvWarpPerspective(benchmark::State& state) {
  const bool cubic = state.range(0) != 0;
  cv::setNumThreads(1);
  const Raster& photo = Photo();
  const cv::Mat source(photo.Height(), photo.Width(), CV_8UC3,
                       const_cast<std::uint8_t*>(photo.Row(0)));
  const cv::Size size = OutputSize();
  const float w = float(size.width - 1);
  const float h = float(size.height - 1);
  const cv::Point2f out[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  cv::Point2f in[4];
  for (int i = 0; i < 4; ++i) in[i] = cv::Point2f(float(kQuad[i].x), float(kQuad[i].y));
  const cv::Mat outputToSource = cv::getPerspectiveTransform(out, in);
  Raster output(size.width, size.height);
  cv::Mat corrected(size, CV_8UC3, output.Row(0));
  for (auto _ : state) {
    cv::warpPerspective(source, corrected, outputToSource, size,
                        (cubic ? cv::INTER_CUBIC : cv::INTER_NEAREST) | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::DoNotOptimize(corrected.data);
  }
  state.SetLabel(std::to_string(size.width) + " x " + std::to_string(size.height) +
                 (cubic ? " INTER_CUBIC" : " INTER_NEAREST") + ", 1 thread");
}
BENCHMARK(BM_OpenCvWarpPerspective)
    ->ArgNames({"bicubic"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Arguments: bicubic (0/1), worker threads, the widest kernels (a WarpSimd level): AVX2 is what
// most office desktops have, measured here on any processor that has it.
void BM_RectiqCorrectTrapezoid(benchmark::State& state) {
  const bool bicubic = state.range(0) != 0;
  const auto simd = rectiq::engine::WarpSimd(state.range(2));
  if (simd > rectiq::engine::WidestWarpSimd()) {
    state.SkipWithError("not supported by this CPU");
    return;
  }
  const rectiq::engine::ScopedWarpSimdLimit limit(simd);
  rectiq::engine::WarpOptions options;
  options.threads = int(state.range(1));
  Raster source = Photo();
  options.bicubic = bicubic;
  Raster corrected;
  for (auto _ : state) {
    rectiq::engine::CorrectTrapezoid(kQuad, 0, 0, source, corrected, options);
    benchmark::DoNotOptimize(corrected.Row(0));
  }
  state.SetLabel(std::to_string(corrected.Width()) + " x " + std::to_string(corrected.Height()) +
                 (bicubic ? " bicubic, " : " nearest, ") + std::to_string(options.threads) +
                 " thread(s), " + rectiq::engine::WarpSimdName(simd));
}
BENCHMARK(BM_RectiqCorrectTrapezoid)
    ->ArgNames({"bicubic", "threads", "simd"})
    ->ArgsProduct({{0, 1}, {1, 2}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
