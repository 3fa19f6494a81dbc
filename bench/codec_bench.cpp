// The Linux codecs on 12-megapixel pictures (4000 x 3000): decoding a camera JPEG (quality 90),
// encoding the corrected PNG with the writer SaveCorrectedPng uses and with libpng's settings it
// was compared with, on a photo-like picture and on a corrected one; the whole correction. The
// counter "MB" is the size of the encoded file.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/sample_scene.h"
#include "app/headless_environment.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "engine/keystone_warp.h"
#include "platform/clock.h"
#include "platform/image_codec.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_encoder.h"
#include "platform/posix/png_codec.h"
#include "platform/raster_memory.h"
#include "simcad/application.h"
#include "tests/support/posix/jpeg_writer.h"
#include "tests/support/temp_folder.h"

namespace {

using rectiq::engine::Raster;
using rectiq::platform::PngEncoding;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photo-like picture: a sky-to-ground gradient, large soft blobs, a sheet of paper with a
// printed grid and hard edges, and sensor-like noise of a few levels on every sample.
Raster MakePhoto() {
  Raster photo(kWidth, kHeight);
  std::uint32_t seed = 2024;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Sum of two uniform values: a soft, roughly triangular spread of -6..+6 levels.
    return int((seed >> 28) & 7) + int((seed >> 20) & 7) - 7;
  };
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = photo.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      const double u = double(x) / kWidth;
      const double v = double(y) / kHeight;
      double r = 90 + 100 * v + 30 * std::sin(6 * u + 2 * v);
      double g = 120 + 60 * v + 25 * std::sin(4 * v - 3 * u);
      double b = 200 - 120 * v + 20 * std::cos(5 * u);
      const bool onSheet = x > 700 && x < 3300 && y > 500 && y < 2600;
      if (onSheet) {
        const bool line = (x % 120) < 3 || (y % 120) < 3;
        r = g = b = line ? 40 : 235 - 10 * v;
      }
      const double blob = std::exp(-((u - 0.2) * (u - 0.2) + (v - 0.8) * (v - 0.8)) * 30);
      r += 60 * blob;
      g -= 30 * blob;
      auto clamp = [](double value) { return std::uint8_t(std::fmin(255, std::fmax(0, value))); };
      row[3 * x] = clamp(b + noise());
      row[3 * x + 1] = clamp(g + noise());
      row[3 * x + 2] = clamp(r + noise());
    }
  }
  return photo;
}

const Raster& Photo() {
  static const Raster photo = MakePhoto();
  return photo;
}

std::vector<std::uint8_t> EncodeJpeg(const Raster& raster, int quality) {
  rectiq::platform::JpegRecipe recipe{.width = raster.Width(),
                                      .height = raster.Height(),
                                      .input = JCS_EXT_BGR,
                                      .subsampled = true,  // 4:2:0, as cameras write it
                                      .quality = quality};
  recipe.samples.assign(raster.Bytes().begin(), raster.Bytes().end());
  return rectiq::platform::EncodeJpeg(recipe);
}

// The photo as a camera JPEG in a temporary folder, removed at exit.
class PhotoJpeg {
 public:
  PhotoJpeg() : path_(folder_.File("photo.jpg")) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(Photo(), 90);
    rectiq::platform::WriteBytes(path_, bytes);
  }
  const std::string& Path() const { return path_; }

 private:
  rectiq::platform::TempFolder folder_{std::filesystem::temp_directory_path(),
                                       "rectiq-codec-bench-"};
  std::string path_;
};

const PhotoJpeg& CameraFile() {
  static const PhotoJpeg file;
  return file;
}

// What the tool writes: the decoded camera JPEG, its sheet warped (bicubic) to an upright
// 12-megapixel rectangle. Interpolation smooths the noise, JPEG blocks leave their traces.
const Raster& Corrected() {
  static const Raster corrected = [] {
    Raster source = rectiq::platform::DecodeJpegFile(CameraFile().Path());
    Raster result;
    const rectiq::engine::PixelQuad quad = {{{650, 420}, {3380, 560}, {3290, 2650}, {760, 2540}}};
    rectiq::engine::CorrectTrapezoid(quad, kWidth - 1, kHeight - 1, source, result,
                                     {.bicubic = true});
    return result;
  }();
  return corrected;
}

void BM_DecodeJpeg(benchmark::State& state) {
  const std::string path = CameraFile().Path();
  for (auto _ : state) {
    Raster raster = rectiq::platform::DecodeJpegFile(path);
    benchmark::DoNotOptimize(raster.Row(0));
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The jobs both end-to-end benchmarks run, side by side: nearest, bicubic, bicubic with the
// outline drawn.
void TheJobs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bicubic", "outline"})
      ->Args({0, 0})
      ->Args({1, 0})
      ->Args({1, 1})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// End to end: `rectiq-cli correct photo.jpg out.png --quad ... [--bicubic]` in process, as the
// command line runs it: the camera JPEG decoded while the warp runs (the warp chooses the
// size), the PNG file written. Arguments: bicubic (0/1), outline (0/1).
void BM_CorrectJpegToPng(benchmark::State& state) {
  const bool bicubic = state.range(0) != 0;
  const bool outline = state.range(1) != 0;
  const std::string in = CameraFile().Path();
  const std::string out = in + ".corrected.png";
  std::vector<std::string> args = {"correct", in, out, "--quad",
                                   "650,420,3380,560,3290,2650,760,2540"};
  if (bicubic) args.push_back("--bicubic");
  if (outline) args.push_back("--outline");
  rectiq::platform::UseHugePagesForRasters();  // as rectiq-cli does at start
  for (auto _ : state) {
    std::ostringstream said;
    if (rectiq::app::RunCli(args, said, said, false) != rectiq::app::kExitOk) {
      state.SkipWithError(said.str().c_str());
      break;
    }
  }
  rectiq::engine::SetLargeRasterAdvice(nullptr);
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  state.SetLabel(std::string(bicubic ? "bicubic" : "nearest") + (outline ? ", outline" : ""));
}
BENCHMARK(BM_CorrectJpegToPng)->Apply(TheJobs);

// The main window's image-file request for the same job, headless against the in-process
// simulated CAD application (the photo inserted turned, the outline traced over the same quad):
// the picking's automation calls, the mapping, the decoding overlapped with the warp, the views
// and the log, the PNG file. The CAD application's pauses pass on a virtual clock, as they cost
// the tool nothing. Its time over BM_CorrectJpegToPng's is what the window adds to the command
// line's job. Arguments: bicubic (0/1), outline (0/1).
void BM_MainWindowRequest(benchmark::State& state) {
  const bool bicubic = state.range(0) != 0;
  const bool outline = state.range(1) != 0;
  const rectiq::platform::TempFolder folder{std::filesystem::temp_directory_path(),
                                            "rectiq-request-bench-"};
  const rectiq::app::SamplePhoto sample{Raster(kWidth, kHeight),
                                        {{{650, 420}, {3380, 560}, {3290, 2650}, {760, 2540}}}};
  const simcad::Scene scene = rectiq::app::MakeSampleScene(
      sample, CameraFile().Path(), "BricscadApp.AcadApplication", 1280, 800);
  const auto cad = simcad::BuildApplication(scene);
  simcad::Drawing& drawing = cad->ActiveDocument()->GetDrawing();
  const auto image = drawing.Entities()[0];
  const auto polyline = drawing.Entities()[1];

  rectiq::platform::VirtualClock clock;
  const rectiq::platform::ClockSeam::ScopedOverride useClock(clock);
  rectiq::app::HeadlessEnvironment headless{folder.File("rectiq.exe")};
  cad->RegisterIn(headless.running);
  rectiq::platform::UseHugePagesForRasters();  // as rectiq.exe does at start
  {
    rectiq::app::RectiqApplication rectiq;
    rectiq::app::MainWindow& form = rectiq.MainForm();
    form.CheckBox1.SetChecked(outline);
    form.CheckBox2.SetChecked(bicubic);
    form.CheckBox3.SetChecked(false);
    for (auto _ : state) {
      drawing.ScriptPick(simcad::Pick::Of({image, polyline}));
      headless.backend.Click(form.Button6);
      if (form.Edit4.Text().empty()) {
        state.SkipWithError("the request wrote no picture");
        break;
      }
      clock.Advance(1000);  // a file of its own each time
    }
  }
  rectiq::engine::SetLargeRasterAdvice(nullptr);
  state.SetLabel(std::string(bicubic ? "bicubic" : "nearest") + (outline ? ", outline" : ""));
}
BENCHMARK(BM_MainWindowRequest)->Apply(TheJobs);

void BM_EncodePng(benchmark::State& state, const Raster& (*picture)(), PngEncoding encoding) {
  const Raster& raster = picture();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = rectiq::platform::EncodePng(raster, encoding);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["MB"] = double(size) / 1e6;
  state.SetItemsProcessed(state.iterations() * std::int64_t(raster.Width()) * raster.Height());
}

// The writer SaveCorrectedPng uses: our Paeth filter, igzip in bands on `threads` threads.
void BM_EncodeRgbPng(benchmark::State& state, const Raster& (*picture)(), int threads) {
  const Raster& raster = picture();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = rectiq::platform::EncodeRgbPng(raster, {threads});
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["MB"] = double(size) / 1e6;
  state.SetItemsProcessed(state.iterations() * std::int64_t(raster.Width()) * raster.Height());
}

// libpng's settings compared: zlib level, PNG row filters, zlib strategy. "level1_paeth_rle" is
// what SaveCorrectedPng wrote with before it had its own writer (BM_EncodeRgbPng).
const int kRegistered = [] {
  const struct {
    const char* name;
    PngEncoding encoding;
  } settings[] = {
      {"level1_none", {1, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY}},
      {"level1_sub", {1, PNG_FILTER_SUB, Z_DEFAULT_STRATEGY}},
      {"level1_paeth", {1, PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY}},
      {"level1_up_rle", {1, PNG_FILTER_UP, Z_RLE}},
      {"level1_paeth_rle", {1, PNG_FILTER_PAETH, Z_RLE}},
      {"level1_all_rle", {1, PNG_ALL_FILTERS, Z_RLE}},
      {"level2_paeth", {2, PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY}},
      {"level3_sub", {3, PNG_FILTER_SUB, Z_DEFAULT_STRATEGY}},
      {"level6_sub", {6, PNG_FILTER_SUB, Z_DEFAULT_STRATEGY}},
      {"level6_paeth", {6, PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY}},
      {"level6_all", {6, PNG_ALL_FILTERS, Z_DEFAULT_STRATEGY}},
      {"level6_all_filtered", {6, PNG_ALL_FILTERS, Z_FILTERED}},
      {"level9_all", {9, PNG_ALL_FILTERS, Z_DEFAULT_STRATEGY}},
  };
  const struct {
    const char* name;
    const Raster& (*picture)();
  } pictures[] = {{"photo", Photo}, {"corrected", Corrected}};
  for (const auto& picture : pictures) {
    for (const int threads : {1, 2}) {
      const std::string name =
          std::string("BM_EncodeRgbPng/") + picture.name + "/threads:" + std::to_string(threads);
      benchmark::RegisterBenchmark(name.c_str(), BM_EncodeRgbPng, picture.picture, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    for (const auto& setting : settings) {
      const std::string name = std::string("BM_EncodePng/") + picture.name + "/" + setting.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_EncodePng, picture.picture, setting.encoding)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return 0;
}();

}  // namespace
