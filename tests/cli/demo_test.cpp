// The demo end to end: the corrected photograph must look like the sheet that was photographed.
#include "app/cli/demo.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/sample_photo.h"
#include "platform/clock.h"
#include "platform/image_codec.h"
#include "platform/texts.h"
#include "tests/support/japanese_text.h"
#include "tests/support/temp_folder.h"

namespace rectiq::app {
namespace {

namespace fs = std::filesystem;

// Grey block means of a picture on a grid of cols x rows blocks, optionally mirrored.
std::vector<double> BlockMeans(const engine::Raster& r, int cols, int rows, bool mirrored) {
  std::vector<double> means(std::size_t(cols) * rows, 0.0);
  std::vector<int> counts(means.size(), 0);
  for (int y = 0; y < r.Height(); ++y) {
    for (int x = 0; x < r.Width(); ++x) {
      int bx = int(long(x) * cols / r.Width());
      if (mirrored) bx = cols - 1 - bx;
      const std::size_t i = std::size_t(long(y) * rows / r.Height()) * cols + bx;
      const std::uint8_t* p = r.Pixel(x, y);
      means[i] += (p[0] + p[1] + p[2]) / 3.0;
      ++counts[i];
    }
  }
  for (std::size_t i = 0; i < means.size(); ++i) means[i] /= counts[i];
  return means;
}

// Normalised cross-correlation of the two pictures' grey block means on a 40 x 28 grid (blocks of
// 20 x 20 pixels of the sheet). Blocks make it blind to a pixel or two of misregistration of the
// thin grid lines and to the slightly different aspect the size estimate gives, and the
// correlation ignores the photo's uneven lighting (an offset and a gain); what it sees is the
// layout: the lettering, the numbers along two edges and the dark corner marks. 1 is a perfect
// match; the same result mirrored left to right scores far lower (checked below).
double Similarity(const engine::Raster& pattern, const engine::Raster& image, bool mirrored) {
  const std::vector<double> a = BlockMeans(pattern, 40, 28, false);
  const std::vector<double> b = BlockMeans(image, 40, 28, mirrored);
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  const double n = double(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    sa += a[i], sb += b[i], saa += a[i] * a[i], sbb += b[i] * b[i], sab += a[i] * b[i];
  }
  const double cov = sab / n - (sa / n) * (sb / n);
  return cov / std::sqrt((saa / n - (sa / n) * (sa / n)) * (sbb / n - (sb / n) * (sb / n)));
}

std::string LineAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  return text.substr(start, text.find('\n', start) - start);
}

TEST(Demo, CorrectedPhotoMatchesTheSheetOnEveryRoute) {
  const engine::Raster pattern = MakeSamplePattern();
  const struct {
    const char* name;
    bool capture;
    bool bicubic;
    const char* progId;
  } routes[] = {
      {"image file", false, false, "BricscadApp.AcadApplication"},
      {"image file, bicubic", false, true, "BricscadApp.AcadApplication"},
      {"window copy", true, false, "BricscadApp.AcadApplication"},
      {"bitmap export", true, true, "AutoCAD.Application.24"},
  };
  for (const auto& route : routes) {
    const platform::TempFolder temporary;
    const fs::path dir = temporary.Path() / "demo";  // made by the demo
    DemoOptions options;
    options.capture = route.capture;
    options.bicubic = route.bicubic;
    options.outline = false;
    options.progId = route.progId;
    options.dir = dir.string();
    std::ostringstream out, err;
    platform::VirtualClock clock;  // the CAD waits pass without real sleeping
    platform::ClockSeam::ScopedOverride useClock{clock};
    ASSERT_EQ(RunDemo(options, out, err), 0) << route.name << ": " << err.str() << out.str();

    const std::string png = LineAfter(out.str(), "Corrected image: ");
    ASSERT_FALSE(png.empty()) << route.name;
    EXPECT_EQ(png, LineAfter(out.str(), "Edit4 (output PNG):    ")) << route.name;
    EXPECT_EQ(fs::path(png).parent_path(), dir / "IMAGE") << route.name;
    const engine::Raster corrected = platform::LoadSourceRaster(png);
    // The sheet is 800 x 560 (aspect 1.43); the size estimate is a rule of thumb (mean sides
    // stretched by the square root of the opposite sides' ratio) and gives 1.33 for this photo.
    EXPECT_NEAR(double(corrected.Width()) / corrected.Height(), 800.0 / 560.0, 0.15) << route.name;

    // A correct result correlates above 0.9 with the sheet (measured 0.94 to 0.96 on the four
    // routes: the photo is a resampled, shaded copy); the same result mirrored scores about 0.69,
    // so the threshold lies well between.
    EXPECT_GT(Similarity(pattern, corrected, false), 0.9) << route.name;
    EXPECT_LT(Similarity(pattern, corrected, true), 0.8) << route.name;
    // The attach command typed its line for the file just written.
    EXPECT_NE(out.str().find("typed into the CAD command line: <Esc><Esc>(vl-cmdf \"_.-IMAGE"),
              std::string::npos)
        << route.name;
    EXPECT_FALSE(fs::exists(dir / "rectiq-trace.log")) << route.name;  // not asked for
  }
}

// --trace: the run traced as rectiq.exe traces it with Trace=1, beside the demo's settings file,
// and otherwise the same run with the same output.
TEST(Demo, TraceOptionWritesTheTraceAndChangesNothingElse) {
  const platform::TempFolder temporary;
  const auto run = [&](const char* name, bool trace) {
    DemoOptions options;
    options.dir = (temporary.Path() / name).string();
    options.trace = trace;
    std::ostringstream out, err;
    platform::VirtualClock clock;
    platform::ClockSeam::ScopedOverride useClock{clock};
    EXPECT_EQ(RunDemo(options, out, err), 0) << err.str();
    std::string text = out.str();
    // The folder as printed, and as typed into an AutoLISP string (backslashes doubled).
    std::string typed;
    for (const char c : options.dir) typed += c == '\\' ? std::string(2, c) : std::string(1, c);
    for (const std::string& dir : {typed, options.dir}) {
      for (auto at = text.find(dir); at != std::string::npos; at = text.find(dir)) {
        text.replace(at, dir.size(), "DIR");
      }
    }
    return text;
  };
  const std::string plain = run("plain", false);
  const std::string traced = run("trace", true);
  const std::string traceLine =
      "Trace:           DIR" + std::string(1, fs::path::preferred_separator) + "rectiq-trace.log\n";
  EXPECT_TRUE(traced.ends_with(traceLine)) << traced;
  EXPECT_EQ(traced.substr(0, traced.size() - traceLine.size()), plain);

  std::ifstream in(temporary.Path() / "trace" / "rectiq-trace.log", std::ios::binary);
  const std::string trace{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* want :
       {"request   Button6Click (select and correct) begins", "Call SelectOnScreen(",
        "Get ImageFile() -> BSTR(", "request   Button6Click (select and correct) ends",
        "typed     (vl-cmdf \"_.-IMAGEATTACH\"", "request   Button7Click (attach) ends"}) {
    EXPECT_NE(trace.find(want), std::string::npos) << want;
  }
}

// The log in the language asked for; without one, the display language's, which is Japanese on
// Linux and which the tests set to Japanese elsewhere: the output of before.
TEST(Demo, PrintsTheLogInTheLanguageAskedFor) {
  using platform::Language;
  using platform::TextIn;
  using platform::TextKey;
  const struct {
    std::optional<Language> language;
    bool capture;
    Language expected;
  } cases[] = {
      {std::nullopt, false, Language::kJapanese},
      {Language::kEnglish, false, Language::kEnglish},
      {Language::kEnglish, true, Language::kEnglish},
      {Language::kJapanese, true, Language::kJapanese},
  };
  for (const auto& c : cases) {
    const platform::TempFolder temporary;
    DemoOptions options;
    options.capture = c.capture;
    options.language = c.language;
    options.dir = (temporary.Path() / "demo").string();
    std::ostringstream out, err;
    platform::VirtualClock clock;
    platform::ClockSeam::ScopedOverride useClock{clock};
    ASSERT_EQ(RunDemo(options, out, err), 0) << err.str() << out.str();
    const std::string log = out.str();
    SCOPED_TRACE(log);
    // The picking's lines, and on the image-file route the mapping's, in that language.
    EXPECT_NE(log.find(TextIn(TextKey::kSourcePixelSize, c.expected)), std::string::npos);
    if (!c.capture) {
      EXPECT_NE(log.find(TextIn(TextKey::kOutlinePixelCoordinates, c.expected)), std::string::npos);
    }
    EXPECT_EQ(testing::HoldsJapanese(log), c.expected == Language::kJapanese);
  }
}

}  // namespace
}  // namespace rectiq::app
