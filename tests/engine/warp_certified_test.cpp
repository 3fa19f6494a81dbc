// The certified fast path and the worker threads against the extended-precision definition on
// inputs chosen to sit on its decision boundaries: every pixel, every outlet call and every
// failure must be the same.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/float_environment.h"
#include "engine/keystone_warp.h"
#include "engine/warp_simd.h"
#include "tests/engine/warp_cases.h"

namespace rectiq::engine {
namespace {

TEST(CertifiedWarp, AdversarialCasesMatchTheDefinitionAtEveryThreadCount) {
  const std::vector<WarpCase> cases = AdversarialWarpCases(20241216, 3);
  WarpCounts counts;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Every thread count from 1 to 8 comes round; the long test runs each case at all of them.
    const int threads = 1 + int(i % 8);
    ExpectSameAsDefinition(cases[i], {threads}, counts);
  }
  // The cases sit on the fast path's boundaries, so many pixels fall back by design; a good
  // share must still take the fast path, or the comparison above proves nothing.
  EXPECT_LT(counts.positionFallbacks + counts.samplerFallbacks, counts.pixels * 3 / 4);
}

class CertifiedWarpEachInstructionSet : public testing::TestWithParam<WarpSimd> {};

TEST_P(CertifiedWarpEachInstructionSet, MatchesTheDefinition) {
  // The adversarial test above takes the widest kernels this CPU has; the narrower ones would
  // otherwise go untested here, and the wider ones cannot run at all.
  const WarpSimd simd = GetParam();
  if (simd > WidestWarpSimd()) GTEST_SKIP() << "this CPU has no " << WarpSimdName(simd);
  const std::vector<WarpCase> cases = AdversarialWarpCases(20241217, 4);
  const ScopedWarpSimdLimit limit(simd);
  WarpCounts counts;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ExpectSameAsDefinition(cases[i], {1 + int(i % 8)}, counts);
  }
  EXPECT_LT(counts.positionFallbacks + counts.samplerFallbacks, counts.pixels * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Kernels, CertifiedWarpEachInstructionSet,
                         testing::ValuesIn(kEveryWarpSimd),
                         [](const auto& info) { return WarpSimdTestName(info.param); });

TEST(WarpThreads, FailureLeavesTheRasterAndTextsOfTheRowByRowWarp) {
  // P1 on the diagonal P0-P2: the last row fails at the corner mapping to P3. Bands computed
  // below it by other threads must not show.
  for (int threads : {1, 2, 5}) {
    WarpCase c;
    c.name = "three corners on a line";
    c.source = TestImage(ImageKind::kNoise, 200, 200, 7);
    c.quad = {{{0, 0}, {50, 50}, {100, 100}, {0, 100}}};
    c.w = 100;
    c.h = 100;
    ExpectSameAsDefinition(c, threads);
  }
}

// A decoder's stand-in: rows not yet awaited hold a filler that no row of the picture holds,
// so a warp that read a row before awaiting it would show it.
class StagedSource {
 public:
  explicit StagedSource(const Raster& picture)
      : picture_(picture), staged_(picture.Width(), picture.Height()) {
    for (int y = 0; y < staged_.Height(); ++y) std::memset(staged_.Row(y), 0x5A, staged_.Stride());
  }
  Raster& Staged() { return staged_; }
  int FewestRowsAsked() const { return fewest_; }

  void Await(int rows) {
    std::lock_guard lock(mutex_);
    fewest_ = std::min(fewest_, rows);
    for (; ready_ < std::min(rows, picture_.Height()); ++ready_) {
      std::memcpy(staged_.Row(ready_), picture_.Row(ready_), staged_.Stride());
    }
  }

 private:
  const Raster& picture_;
  Raster staged_;
  std::mutex mutex_;
  int ready_ = 0;
  int fewest_ = INT_MAX;
};

TEST(WarpThreads, ASourceStillBeingDecodedGivesTheSamePicture) {
  // A tall source, so that the upper bands of the output need only its upper rows.
  const Raster source = TestImage(ImageKind::kNoise, 160, 360, 11);
  std::vector<WarpCase> cases = KeystoneKinds(source);
  cases.push_back(
      {"across the lower edge", source, {{{10, 200}, {150, 220}, {170, 420}, {0, 400}}}});
  cases.push_back({"upside down", source, {{{150, 300}, {10, 290}, {20, 20}, {140, 30}}}});
  for (const bool bicubic : {false, true}) {
    for (WarpCase c : cases) {
      c.bicubic = bicubic;
      const RecordedWarp whole = RunWarp(c, {});
      for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(c.name + (bicubic ? ", bicubic, " : ", nearest, ") + std::to_string(threads) +
                     " thread(s)");
        StagedSource staged(c.source);
        WarpOptions options;
        options.threads = threads;
        options.awaitSourceRows = [&](int rows) { staged.Await(rows); };
        RecordedWarp run;
        run.outlets.bicubic = bicubic;
        CorrectTrapezoid(c.quad, c.w, c.h, staged.Staged(), run.corrected,
                         run.outlets.With(options));
        EXPECT_EQ(run.outlets.events, whole.outlets.events);
        EXPECT_TRUE(run.corrected == whole.corrected);
        if (c.name == "mild keystone") {
          EXPECT_LT(staged.FewestRowsAsked(), source.Height() / 2);
        }
      }
    }
  }
}

TEST(WarpThreads, ASourceThatFailsEndsTheWarpWithItsError) {
  const Raster source = TestImage(ImageKind::kNoise, 160, 360, 12);
  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " thread(s)");
    StagedSource staged(source);
    std::atomic<int> calls = 0;
    WarpOptions options;
    options.threads = threads;
    options.awaitSourceRows = [&](int rows) {
      if (++calls > 1) throw std::runtime_error("the decoder failed");
      staged.Await(rows);
    };
    EventOutlets outlets;
    Raster corrected;
    try {
      CorrectTrapezoid({{{10, 10}, {150, 30}, {140, 350}, {20, 330}}}, 0, 0, staged.Staged(),
                       corrected, outlets.With(options));
      ADD_FAILURE() << "the warp ended without the source";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "the decoder failed");
    }
  }
}

// A library in the process (a graphics driver, say) may have lowered the x87 precision of the
// thread that calls the warp, or lower it while the window's messages run between bands.
struct LoweringOutlets : EventOutlets {
  std::uint16_t lowered = 0;
  void AfterProgress() override { SetX87ControlWord(lowered); }
};

TEST(WarpPrecision, ComputesExactlyWhateverPrecisionTheCallerHasAndGivesItBack) {
  const std::uint16_t saved = X87ControlWord();
  const std::uint16_t lowered = std::uint16_t((saved & ~0x0300) | 0x0200);  // 53-bit mantissa
  Raster source = TestImage(ImageKind::kRamps, 200, 150, 7);
  const PixelQuad quad{{{10, 12}, {187, 31}, {176, 141}, {22, 118}}};
  for (const bool bicubic : {false, true}) {
    SCOPED_TRACE(bicubic);
    EventOutlets exact;
    exact.bicubic = bicubic;
    Raster expected;
    CorrectTrapezoid(quad, 0, 0, source, expected, exact.With({.threads = 1}));

    LoweringOutlets outlets;
    outlets.bicubic = bicubic;
    outlets.lowered = lowered;
    Raster corrected;
    SetX87ControlWord(lowered);
    try {
      CorrectTrapezoid(quad, 0, 0, source, corrected, outlets.With({.threads = 1}));
    } catch (...) {
      SetX87ControlWord(saved);
      throw;
    }
    const std::uint16_t after = X87ControlWord();
    SetX87ControlWord(saved);

    EXPECT_EQ(after, lowered);  // the caller's own setting, given back
    EXPECT_EQ(outlets.events, exact.events);
    ASSERT_EQ(corrected.Width(), expected.Width());
    ASSERT_EQ(corrected.Height(), expected.Height());
    for (int y = 0; y < expected.Height(); ++y) {
      ASSERT_EQ(std::memcmp(corrected.Row(y), expected.Row(y), std::size_t(expected.Width()) * 3),
                0)
          << "row " << y;
    }
  }
}

}  // namespace
}  // namespace rectiq::engine
