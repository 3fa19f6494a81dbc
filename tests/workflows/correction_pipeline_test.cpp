/*
 * Runs corrections through RunCorrection and compares the outcome with one put together from the
 * engine's own functions. A request points at a raster that the run may draw the outline into, so
 * the tests hand over a copy or a loader's picture and compute the expectation from clean pixels.
 * What a run reports arrives twice: live through the progress callbacks, and afterwards in the
 * result's events, which EventLines turns into text. The last test skips the run and gives
 * EventLines hand-made events. The fixture sets the language to English because the expected lines
 * are English.
 */
#include "workflows/correction_pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/keystone_warp.h"
#include "engine/outline.h"
#include "platform/image_codec.h"
#include "platform/language.h"
#include "platform/locale_format.h"
#include "tests/support/jpeg_file.h"
#include "tests/support/temp_folder.h"
#include "workflows/correction_text.h"

namespace rectiq::workflows {
namespace {

// A bright sheet with a darker border on a dark table, its corners between pixels: a picture the
// snap finds clear edges in and the camera model has a keystone to work on.
engine::Raster SheetPhoto() {
  // The corners go clockwise from the upper left, with y pointing down; in the opposite order the
  // sign test below would reject the inside.
  const engine::SubPixelQuad sheet{{{41.3, 21.6}, {158.7, 17.2}, {178.4, 88.6}, {21.5, 82.7}}};
  engine::Raster photo(200, 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      bool in = true;
      for (int i = 0; i < 4; ++i) {
        // The cross product of side a-b with the vector from a to the pixel is not negative on the
        // inner side; a pixel is in when this holds for all four sides. For the top side, (100,
        // 50) gives 117.4 * 28.4 + 4.4 * 58.7, about 3592, so inside; (100, 10) gives about -1104,
        // so outside.
        const engine::SubPixelPoint a = sheet[i], b = sheet[(i + 1) % 4];
        in = in && (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) >= 0;
      }
      // The sheet gets 200 to 239 and the table 40 to 59, so the step at the border is at least
      // 141 levels whatever the texture adds.
      const auto v = std::uint8_t(in ? 200 + (x * 7 + y * 3) % 40 : 40 + (x ^ y) % 20);
      photo.SetPixel(x, y, v, v, std::uint8_t(v / 2));
    }
  }
  return photo;
}

// Whole-pixel corners in the same order as the sheet's, each coordinate at most 1.5 pixels off, as
// a hand-traced outline would be: 20 for 21.5, 84 for 82.7.
constexpr engine::PixelQuad kTraced{{{40, 22}, {158, 16}, {179, 89}, {20, 84}}};

// Merges the three callbacks into one list, so that their order relative to each other can be
// checked. The callbacks hold this object's address: a copy's callbacks would still write to the
// original's list, so use it where it was made.
struct Watched {
  std::vector<std::string> calls;  // what the route was told, in order
  CorrectionProgress progress;
  Watched() {
    progress.event = [this](const CorrectionEvent& event) {
      // One event can give several lines, and each gets its own entry; the indexes the test checks
      // count lines, not events.
      for (const std::string& line : EventLines(event, TextStyle::kConsole)) {
        calls.push_back("line " + line);
      }
    };
    progress.sourceReady = [this](const engine::Raster& source) {
      calls.push_back("source " + std::to_string(source.Width()));
    };
    progress.rows = [this](int done, int rows) {
      calls.push_back("rows " + std::to_string(done) + " / " + std::to_string(rows));
    };
  }
};

class CorrectionPipelineTest : public ::testing::Test {
 protected:
  // Must stay declared before the override that refers to it: members are destroyed in reverse
  // order, so the override ends while the language still exists.
  platform::FixedLanguage english{platform::Language::kEnglish};
  platform::LanguageSeam::ScopedOverride useEnglish{english};
  engine::Raster photo = SheetPhoto();
};

// Every option on: the snap's lines, the source as warped, the proportions, the corners, then
// the progress; the picture is the warp of the snapped outline at the camera model's proportions.
TEST_F(CorrectionPipelineTest, StepsComeInTheirOrderAndTheResultIsTheWarpOfTheSnappedOutline) {
  // A copy, because the run draws the outline into its source while the expectation below needs
  // the unmarked photo.
  engine::Raster source = photo;
  CorrectionRequest request;
  request.options = {.drawOutline = true, .bicubic = true, .realProportions = true, .snap = true};
  request.source = &source;
  request.quad = kTraced;
  request.outlinePenWidth = 2;
  Watched watched;
  const CorrectionResult result = RunCorrection(request, watched.progress);

  // The snap is expected to see the photo without the drawn outline, whose lines would themselves
  // be edges; source already carries them by now.
  const engine::SnappedOutline snapped = engine::SnapOutline(photo, kTraced);
  EXPECT_EQ(result.quad, snapped.quad);
  engine::Raster expectedSource = photo;
  engine::DrawQuadOutline(expectedSource, snapped.quad, 2);
  EXPECT_TRUE(source == expectedSource);
  // The proportions are computed from the sub-pixel corners, while the warp below takes the
  // whole-pixel quad.
  const engine::Proportions p = engine::EstimateSubPixelProportions(snapped.corners, 200, 100);
  ASSERT_TRUE(result.proportions);
  EXPECT_EQ(result.proportions->widthOverHeight, p.widthOverHeight);
  const engine::OutputExtent extent = engine::ProportionalExtent(
      engine::MatchRasterCorners(snapped.quad, 200, 100).corners, p.widthOverHeight);
  engine::Raster expected;
  // The outline is part of the warped pixels, so the expected warp starts from the marked source,
  // not from the photo.
  engine::Raster warpSource = expectedSource;
  engine::CorrectTrapezoid(snapped.quad, extent.W, extent.H, warpSource, expected,
                           {.bicubic = true});
  EXPECT_TRUE(result.corrected == expected);

  ASSERT_EQ(result.events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<OutlineSnapped>(result.events[0]));
  EXPECT_TRUE(std::holds_alternative<ProportionsFound>(result.events[1]));
  EXPECT_TRUE(std::holds_alternative<CornersMatched>(result.events[2]));
  const std::vector<std::string>& calls = watched.calls;
  ASSERT_GE(calls.size(), 12u);
  // rfind with start 0 can match only at the beginning, so this tests a prefix; the measured
  // values after it are left open.
  EXPECT_EQ(calls[0].rfind("line snap side 0-1: ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[4].rfind("line snapped quad: ", 0), 0u) << calls[4];
  EXPECT_EQ(calls[5], "source 200");
  EXPECT_EQ(calls[6].rfind("line aspect ", 0), 0u) << calls[6];
  EXPECT_EQ(calls[11].rfind("rows ", 0), 0u) << calls[11];  // after the four corners
  // The picture has extent.H + 1 rows, and the last report is at the highest multiple of ten
  // within them: for 73 rows it would be 70 / 73, not 73 / 73.
  EXPECT_EQ(calls.back(), "rows " + std::to_string(extent.H + 1 - (extent.H + 1) % 10) + " / " +
                              std::to_string(extent.H + 1));
}

// A JPEG still being decoded: the outline is drawn on its rows as they come and the warp starts
// on the upper ones; the picture, and the source shown (whole, once), are those of the photo
// decoded first.
TEST_F(CorrectionPipelineTest, ASourceStillBeingDecodedGivesTheSamePictureAndIsShownWhole) {
  engine::Raster tall(400, 900);
  for (int y = 0; y < 900; ++y) {
    for (int x = 0; x < 400; ++x) {
      // The casts keep the low eight bits: at x = 399, y = 899 the red sum 2096 becomes 48.
      tall.SetPixel(x, y, std::uint8_t(x * 3 + y), std::uint8_t(y / 3), std::uint8_t(x ^ y));
    }
  }
  const platform::TempFolder folder;
  const std::string path = folder.File("tall.jpg");
  testing::WriteJpeg(tall, path);
  // The lowest corner is at row 300 of 900, so much of the picture lies below the outline and
  // matters to the shown source but not to the warp's area.
  const engine::PixelQuad quad{{{30, 40}, {370, 60}, {390, 300}, {10, 280}}};

  // Read back from the file, because JPEG is lossy: the decoded pixels need not equal those of
  // tall.
  engine::Raster expectedSource = platform::LoadSourceRaster(path);
  engine::DrawQuadOutline(expectedSource, quad, 3);
  engine::Raster expected;
  engine::Raster warpSource = expectedSource;
  engine::CorrectTrapezoid(quad, 0, 0, warpSource, expected);

  // The false pass must come first: it uses the expectation computed above, which the true pass
  // then replaces.
  for (const bool bicubic : {false, true}) {
    SCOPED_TRACE(bicubic);
    if (bicubic) {
      warpSource = expectedSource;
      engine::CorrectTrapezoid(quad, 0, 0, warpSource, expected, {.bicubic = true});
    }
    // A new load for each pass, since a run leaves its outline in the loader's picture. The
    // request holds plain pointers into the loader, which therefore has to outlive the run.
    const std::unique_ptr<platform::SourceLoading> loading =
        platform::StartLoadingSourceRaster(path);
    CorrectionRequest request;
    request.options = {.drawOutline = true, .bicubic = bicubic};
    request.source = &loading->Picture();
    request.loading = loading.get();
    request.quad = quad;
    request.outlinePenWidth = 3;
    std::vector<engine::Raster> shown;
    CorrectionProgress progress;
    // Stores a copy, so the check covers the pixels as they were at the moment of the call and not
    // what the picture became later.
    progress.sourceReady = [&](const engine::Raster& source) { shown.push_back(source); };
    const CorrectionResult result = RunCorrection(request, progress);
    EXPECT_TRUE(result.corrected == expected);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0] == expectedSource);
    EXPECT_TRUE(loading->Picture() == expectedSource);
  }
}

// Which size each request gets: the warp's own estimate, a given extent, a known aspect; real
// proportions without a photo keep the extent and say so.
TEST_F(CorrectionPipelineTest, SizeComesFromTheRequestsChoice) {
  const engine::OutputExtent estimate =
      engine::DefaultExtent(engine::MatchRasterCorners(kTraced, 200, 100).corners);
  const engine::OutputExtent known =
      engine::ProportionalExtent(engine::MatchRasterCorners(kTraced, 200, 100).corners, 2.0);
  // An empty extent and a known aspect of 0 both mean that no size was asked for; firstLines lists
  // every expected log line apart from the corner lines.
  struct Case {
    const char* name;
    engine::OutputExtent extent;
    double knownAspect;
    bool realProportions;
    CameraPhoto photo;
    engine::OutputExtent expected;
    std::vector<std::string> firstLines;
  } cases[] = {
      {"estimate", {}, 0, false, SourceIsThePhoto{}, estimate, {}},
      {"extent", {50, 30}, 0, false, SourceIsThePhoto{}, {50, 30}, {}},
      {"known aspect", {}, 2.0, false, SourceIsThePhoto{}, known, {}},
      {"no photo",
       {50, 30},
       0,
       true,
       NoPhoto{},
       {50, 30},
       {"Real proportions: no image selected, corrected to the size on screen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Raster source = photo;
    CorrectionRequest request;
    request.options.realProportions = c.realProportions;
    request.source = &source;
    request.quad = kTraced;
    request.extent = c.extent;
    request.knownAspect = c.knownAspect;
    request.photo = c.photo;
    const CorrectionResult result = RunCorrection(request);
    // An extent is one less than the size in pixels: {50, 30} gives a picture of 51 x 31.
    EXPECT_EQ(result.corrected.Width(), c.expected.W + 1);
    EXPECT_EQ(result.corrected.Height(), c.expected.H + 1);
    std::vector<std::string> lines;
    for (const CorrectionEvent& event : result.events) {
      if (std::holds_alternative<CornersMatched>(event)) continue;
      for (const std::string& line : EventLines(event, TextStyle::kLogList)) lines.push_back(line);
    }
    EXPECT_EQ(lines, c.firstLines);
    EXPECT_TRUE(source == photo);  // no outline asked for
  }
}

// The camera model of a screen capture goes by the photo's own pixels: the same outline in a
// capture at half the size and turned a quarter gives the photo's proportions, turned.
TEST_F(CorrectionPipelineTest, ProportionsOfACaptureComeFromThePhotoItShows) {
  engine::Raster capture(50, 100);  // the photo at half size, turned a quarter clockwise
  // The first corner shows the mapping: (40, 22) halves to (20, 11), and the clockwise turn in a
  // capture 50 wide puts it at (50 - 11, 20) = (39, 20).
  const engine::PixelQuad inCapture{{{39, 20}, {42, 79}, {8, 89}, {11, 10}}};
  CorrectionRequest request;
  request.options.realProportions = true;
  request.source = &capture;
  request.quad = inCapture;
  request.photo = PhotoElsewhere{kTraced, 200, 100};
  const CorrectionResult result = RunCorrection(request);
  const engine::Proportions inPhoto = engine::EstimateProportions(kTraced, 200, 100);
  ASSERT_TRUE(result.proportions);
  // The side ratio is taken over from the photo unchanged, but width over height depends on how
  // the outline lies in the output, so it is worked out again from the capture's corners and size.
  EXPECT_EQ(result.proportions->sideRatio, inPhoto.sideRatio);
  EXPECT_EQ(result.proportions->widthOverHeight,
            engine::OutputAspect(inCapture, 50, 100, inPhoto.sideRatio));
}

// Each outcome in both styles, in English: the log list's words and the command line's.
TEST_F(CorrectionPipelineTest, EveryOutcomeHasItsLineInBothStyles) {
  using engine::SideSnap;
  OutlineSnapped snapped;
  // Only the moved side prints its distance. In the console style 1.25 becomes 1.2, since the tie
  // at one decimal goes to the even digit.
  snapped.sides = {{{SideSnap::kMoved, 1.25},
                    {SideSnap::kRivalEdges, 0},
                    {SideSnap::kOtherAngle, 0},
                    {SideSnap::kTooShort, 0}}};
  snapped.quad = kTraced;
  EXPECT_EQ(EventLines(snapped, TextStyle::kConsole),
            (std::vector<std::string>{"snap side 0-1: moved 1.2 px",
                                      "snap side 1-2: kept as traced (two edges of like strength)",
                                      "snap side 2-3: kept as traced (the edge runs at another "
                                      "angle)",
                                      "snap side 3-0: kept as traced (too short)",
                                      "snapped quad: 40,22,158,16,179,89,20,84"}));
  // The log list leaves out the quad line. The distance goes through FormatFixed3 here too, so the
  // test does not fix how the number is written.
  EXPECT_EQ(
      EventLines(snapped, TextStyle::kLogList),
      (std::vector<std::string>{
          "Outline side 0-1: moved to the photo's edge by " + platform::FormatFixed3(1.25) + " px",
          "Outline side 1-2: kept as traced (two edges of like strength)",
          "Outline side 2-3: kept as traced (the edge runs at another angle)",
          "Outline side 3-0: kept as traced (too short)"}));

  engine::Proportions p;
  p.widthOverHeight = 1.41421;
  p.focalLength = 3024.4;
  p.basis = engine::ProportionsBasis::kImaginaryFocalLength;
  p.recordedFocal = engine::RecordedFocal::kContradicted;
  const platform::ExifFocalLength recorded{3018.2, 26,
                                           platform::ExifFocalLength::Source::k35mmEquivalent};
  EXPECT_EQ(EventLines(ProportionsFound{p, recorded}, TextStyle::kConsole),
            (std::vector<std::string>{
                "aspect 1.4142: typical focal length 3024 px (no focal length fits the corners: "
                "cropped photo or no rectangle?)",
                "EXIF focal length 26 mm (35 mm equivalent) = 3018 px: not used, the corners say "
                "otherwise (cropped or resized photo?)"}));
  // This compares with the two line functions themselves, so it proves which lines come and in
  // what order, not their wording.
  EXPECT_EQ(EventLines(ProportionsFound{p, recorded}, TextStyle::kLogList),
            (std::vector<std::string>{ProportionsLogLine(p), RecordedFocalLogLine(p, recorded)}));

  engine::CornerMatch match;
  // Each line starts with the chosen index, not with its place in the list, so the first one reads
  // 1 and the last 0.
  match.chosen = {1, 2, 3, 0};
  match.chosenPoints = {{{100, 50}, {900, 100}, {950, 700}, {50, 650}}};
  for (const TextStyle style : {TextStyle::kConsole, TextStyle::kLogList}) {
    EXPECT_EQ(EventLines(CornersMatched{match}, style),
              (std::vector<std::string>{"1:100, 50", "2:900, 100", "3:950, 700", "0:50, 650"}));
  }
}

}  // namespace
}  // namespace rectiq::workflows
