#include "engine/keystone_warp.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/errors.h"

namespace rectiq::engine {
namespace {

// Records what the warp reports, in order: the corners each output corner took (as the log
// lines show them) and the progress.
struct RecordingOutlets {
  bool bicubic = false;
  std::vector<std::string> log;
  std::vector<std::string> texts;  // every progress report, as "done / rows"
  std::vector<std::string> events;

  operator WarpOptions() {
    WarpOptions options;
    options.bicubic = bicubic;
    options.cornersMatched = [this](const CornerMatch& match) {
      for (int k = 0; k < 4; ++k) {
        log.push_back(std::to_string(match.chosen[k]) + ":" +
                      std::to_string(match.chosenPoints[k].x) + ", " +
                      std::to_string(match.chosenPoints[k].y));
        events.push_back("log");
      }
    };
    options.progress = [this](int done, int rows) {
      texts.push_back(std::to_string(done) + " / " + std::to_string(rows));
      events.push_back("text");
    };
    return options;
  }
};

// A pattern with distinct colours so that any misplaced pixel shows.
Raster Pattern(int w, int h) {
  Raster r(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      r.SetPixel(x, y, std::uint8_t(x * 7 + y), std::uint8_t(y * 13 + x * 3), std::uint8_t(x ^ y));
  return r;
}

TEST(CorrectTrapezoid, WorkedExampleThousandBySevenFifty) {
  Raster source(1000, 750);
  Raster corrected;
  RecordingOutlets out;
  CorrectTrapezoid({{{50, 650}, {100, 50}, {900, 100}, {950, 700}}}, 0, 0, source, corrected, out);

  EXPECT_EQ(out.log,
            (std::vector<std::string>{"1:100, 50", "2:900, 100", "3:950, 700", "0:50, 650"}));
  EXPECT_EQ(corrected.Width(), 852);
  EXPECT_EQ(corrected.Height(), 639);
  ASSERT_EQ(out.texts.size(), 63u);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(out.texts[i], std::to_string((i + 1) * 10) + " / 639");

  // The four corners before any progress.
  ASSERT_EQ(out.events.size(), 67u);
  EXPECT_EQ(std::count(out.events.begin(), out.events.begin() + 4, "log"), 4);
  EXPECT_EQ(std::count(out.events.begin() + 4, out.events.end(), "text"), 63);
}

TEST(CorrectTrapezoid, IdentityQuadInEveryVertexOrder) {
  const Raster source = Pattern(7, 5);
  const PixelPoint c[4] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};
  for (int start = 0; start < 4; ++start) {
    for (int dir : {1, -1}) {
      PixelQuad quad;
      for (int i = 0; i < 4; ++i) quad[i] = c[((start + dir * i) % 4 + 4) % 4];
      Raster src = source;
      Raster corrected;
      RecordingOutlets out;
      CorrectTrapezoid(quad, 0, 0, src, corrected, out);
      EXPECT_EQ(corrected, source) << "start " << start << " dir " << dir;
      EXPECT_TRUE(out.texts.empty());  // fewer than 10 rows
    }
  }
}

TEST(CorrectTrapezoid, IdentityWithBicubicSharpensLikeTheSampler) {
  Raster source(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) source.SetPixel(x, y, 200, 200, 200);
  Raster corrected;
  RecordingOutlets out;
  out.bicubic = true;
  CorrectTrapezoid({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, 0, 0, source, corrected, out);
  EXPECT_EQ(corrected.Pixel(1, 1)[0], 200);  // interior keeps its value
  EXPECT_EQ(corrected.Pixel(0, 0)[0], 199);  // corner loses a level to truncation
}

TEST(CorrectTrapezoid, GivenExtentIsUsedOnlyWhenBothAreNonZero) {
  struct Case {
    std::int32_t w, h;
    int cols, rows;
  } cases[] = {{20, 30, 21, 31}, {20, 0, 7, 5}, {0, 30, 7, 5}};
  for (const Case& c : cases) {
    Raster src = Pattern(7, 5);
    Raster corrected;
    RecordingOutlets out;
    CorrectTrapezoid({{{0, 0}, {6, 0}, {6, 4}, {0, 4}}}, c.w, c.h, src, corrected, out);
    EXPECT_EQ(corrected.Width(), c.cols) << c.w << "," << c.h;
    EXPECT_EQ(corrected.Height(), c.rows) << c.w << "," << c.h;
  }
}

TEST(CorrectTrapezoid, TiesChooseLowerIndexAndBadSumKeepsPolylineOrder) {
  // Every point lies beyond the diagonal from each raster corner, so each corner keeps
  // index 0; the sum 0 is not 6 and the polyline order is used.
  Raster src = Pattern(4, 4);
  Raster corrected;
  RecordingOutlets out;
  const PixelQuad far = {{{100, 100}, {110, 100}, {110, 110}, {100, 110}}};
  CorrectTrapezoid(far, 0, 0, src, corrected, out);
  EXPECT_EQ(out.log,
            (std::vector<std::string>{"0:100, 100", "0:100, 100", "0:100, 100", "0:100, 100"}));
  EXPECT_EQ(corrected.Width(), 11);
  // Everything maps outside the 4 x 4 source: black.
  EXPECT_EQ(corrected, Raster(11, 11));

  // Two points at the same distance from the top-left corner: the lower index wins.
  Raster src2 = Pattern(11, 11);
  RecordingOutlets out2;
  CorrectTrapezoid({{{10, 10}, {0, 3}, {3, 0}, {10, 0}}}, 0, 0, src2, corrected, out2);
  EXPECT_EQ(out2.log[0], "1:0, 3");
}

TEST(CorrectTrapezoid, ChoiceThatIsNoPermutationKeepsThePolylineOrder) {
  // Points 0 and 3 lie near the top corners, 1 and 2 far off: the corners pick 0, 0, 3, 3,
  // which adds up to 6 but takes two points twice. The polyline order is used instead.
  Raster src = Pattern(100, 100);
  Raster corrected;
  RecordingOutlets out;
  const PixelQuad quad = {{{10, 10}, {50, 500}, {60, 500}, {10, 90}}};
  CorrectTrapezoid(quad, 0, 0, src, corrected, out);
  EXPECT_EQ(out.log, (std::vector<std::string>{"0:10, 10", "0:10, 10", "3:10, 90", "3:10, 90"}));
  // Output (0, 0) lands on point 0 of the polyline, not on a matched corner.
  EXPECT_EQ(corrected.Pixel(0, 0)[0], src.Pixel(10, 10)[0]);
  EXPECT_EQ(corrected.Pixel(0, 0)[1], src.Pixel(10, 10)[1]);
}

// What one call comes to, comparable across listings of the same quad: the corrected size
// (sides sorted, as a listing from another corner may swap them) or the error's kind.
std::string Outcome(const PixelQuad& quad, Raster& corrected) {
  Raster src = Pattern(64, 48);
  RecordingOutlets out;
  try {
    CorrectTrapezoid(quad, 0, 0, src, corrected, out);
  } catch (const FloatError& e) {
    return "float error " + std::to_string(int(e.Fault()));
  } catch (const SizeError&) {
    return "size error";
  }
  const int small = std::min(corrected.Width(), corrected.Height());
  const int large = std::max(corrected.Width(), corrected.Height());
  return std::to_string(small) + " x " + std::to_string(large);
}

TEST(CorrectTrapezoid, OneOutcomeWhateverCornerAndDirectionTheQuadIsListedFrom) {
  constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  const struct {
    const char* name;
    PixelQuad quad;
    const char* outcome;  // of every listing
    bool samePicture;     // corners matched: every listing gives the very same picture
  } cases[] = {
      {"inside", {{{4, 3}, {60, 6}, {58, 44}, {7, 40}}}, "40 x 55", true},
      {"across the left edge",
       {{{-300, -100}, {32, 0}, {32, 47}, {-300, 150}}},
       "150 x 802",
       false},
      {"across every edge", {{{-20, -10}, {90, -5}, {80, 60}, {-15, 55}}}, "71 x 104", true},
      {"outside", {{{100, 100}, {140, 100}, {150, 130}, {95, 125}}}, "35 x 54", false},
      {"bow-tie", {{{0, 0}, {63, 47}, {63, 0}, {0, 47}}}, "48 x 64", true},
      {"32-bit extremes",
       {{{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}},
       "size error",
       false},
      {"one point", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, "float error 1", false},
  };
  for (const auto& c : cases) {
    Raster first;
    for (int start = 0; start < 4; ++start) {
      for (int dir : {1, -1}) {
        PixelQuad listed;
        for (int i = 0; i < 4; ++i) listed[i] = c.quad[((start + dir * i) % 4 + 4) % 4];
        Raster corrected;
        EXPECT_EQ(Outcome(listed, corrected), c.outcome)
            << c.name << ", start " << start << ", direction " << dir;
        if (start == 0 && dir == 1) {
          first = corrected;
        } else if (c.samePicture) {
          EXPECT_EQ(corrected, first) << c.name << ", start " << start << ", direction " << dir;
        }
      }
    }
  }
}

TEST(CorrectTrapezoid, DegenerateQuadsRaiseTypedFaults) {
  struct Case {
    const char* name;
    PixelQuad quad;
    std::int32_t w, h;
    FloatFault fault;
  } cases[] = {
      // All four corners on one pixel: every side 0, the ratio is 0 / 0.
      {"point", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, 0, 0, FloatFault::kInvalidOperation},
      // P1, P2, P3 on one line with a given size: D = 0 with a nonzero numerator.
      {"collinear", {{{0, 0}, {9, 0}, {9, 5}, {9, 9}}}, 9, 9, FloatFault::kDivideByZero},
  };
  for (const Case& c : cases) {
    Raster src(10, 10);
    Raster corrected;
    RecordingOutlets out;
    try {
      CorrectTrapezoid(c.quad, c.w, c.h, src, corrected, out);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FloatError& e) {
      EXPECT_EQ(e.Fault(), c.fault) << c.name;
    }
  }
}

TEST(CorrectTrapezoid, ThreeCornersOnALineFailAtTheFourthCornersPixel) {
  // P1 lies on the diagonal P0-P2: q is 0 at the output corner that maps to P3, in the last
  // row. The rows done before keep their progress texts.
  Raster src(200, 200);
  Raster corrected;
  RecordingOutlets out;
  EXPECT_THROW(
      CorrectTrapezoid({{{0, 0}, {50, 50}, {100, 100}, {0, 100}}}, 100, 100, src, corrected, out),
      FloatError);
  EXPECT_EQ(corrected.Width(), 101);  // the new size stays
  ASSERT_FALSE(out.texts.empty());
  EXPECT_EQ(out.texts.back(), "100 / 101");
}

TEST(CorrectTrapezoid, NearestTruncatesTheSourcePosition) {
  // xs = col / 10 and ys = row / 100: output (109, 499) samples (10.9, 4.99), which truncation
  // takes from column 10, row 4 (rounding would take 11, 5).
  Raster src = Pattern(12, 6);
  Raster corrected;
  RecordingOutlets out;
  CorrectTrapezoid({{{0, 0}, {11, 0}, {11, 5}, {0, 5}}}, 110, 500, src, corrected, out);
  const std::uint8_t* got = corrected.Pixel(109, 499);
  const std::uint8_t* want = src.Pixel(10, 4);
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[1], want[1]);
  EXPECT_EQ(got[2], want[2]);
  // The last column and row of the source are inside (inclusive limits), not black.
  EXPECT_EQ(corrected.Pixel(110, 500)[1], src.Pixel(11, 5)[1]);
  EXPECT_NE(src.Pixel(11, 5)[1], 0);
}

TEST(CorrectTrapezoid, RefusesAnAbsurdExtentBeforeAllocating) {
  // A sliver: the left side is one pixel, the right one thousand, so the width is stretched
  // by sqrt(1000) and the height... estimated far beyond any sensible raster.
  Raster src(100, 100);
  Raster corrected;
  RecordingOutlets out;
  EXPECT_THROW(
      CorrectTrapezoid({{{0, 0}, {5, 0}, {5, 2000000000}, {0, 1}}}, 0, 0, src, corrected, out),
      SizeError);
  EXPECT_THROW(
      CorrectTrapezoid({{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}, 70000, 70000, src, corrected, out),
      SizeError);
}

TEST(CorrectTrapezoid, MoreThan32768RowsWork) {
  Raster src = Pattern(2, 40000);
  Raster corrected;
  RecordingOutlets out;
  CorrectTrapezoid({{{0, 0}, {1, 0}, {1, 39999}, {0, 39999}}}, 0, 0, src, corrected, out);
  EXPECT_EQ(corrected, src);
}

}  // namespace
}  // namespace rectiq::engine
