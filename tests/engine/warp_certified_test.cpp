// The certified fast path and the worker threads against the extended-precision definition on
// inputs chosen to sit on its decision boundaries: every pixel, every outlet call and every
// failure must be the same.
#include <cstdint>
#include <random>
#include <sstream>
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

TEST(CertifiedWarp, EveryInstructionSetMatchesTheDefinition) {
  // The adversarial test above takes the widest kernels this CPU has; the narrower ones would
  // otherwise go untested here.
  struct Restore {
    ~Restore() { LimitWarpSimd(WidestWarpSimd()); }
  } restore;
  const std::vector<WarpCase> cases = AdversarialWarpCases(20241217, 4);
  for (WarpSimd simd : {WarpSimd::kBaseline, WarpSimd::kAvx2, WarpSimd::kAvx512}) {
    if (simd > WidestWarpSimd()) continue;
    LimitWarpSimd(simd);
    WarpCounts counts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      ExpectSameAsDefinition(cases[i], {1 + int(i % 8)}, counts);
    }
    EXPECT_LT(counts.positionFallbacks + counts.samplerFallbacks, counts.pixels * 3 / 4)
        << int(simd);
  }
}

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

TEST(WarpPrecision, RefusesToComputeAtDoublePrecision) {
  const std::uint16_t saved = X87ControlWord();
  SetX87ControlWord(std::uint16_t((saved & ~0x0300) | 0x0200));  // 53-bit mantissa
  Raster source = TestImage(ImageKind::kRamps, 20, 20, 1);
  Raster corrected;
  RecordedWarp seen;
  bool refused = false;
  try {
    CorrectTrapezoid({{{0, 0}, {19, 0}, {19, 19}, {0, 19}}}, 0, 0, source, corrected, seen.outlets);
  } catch (const PrecisionError&) {
    refused = true;
  }
  SetX87ControlWord(saved);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(seen.outlets.events.empty());  // nothing read, logged or shown
  EXPECT_TRUE(corrected.Empty());

  // The same thread restored computes again.
  EXPECT_NO_THROW(CorrectTrapezoid({{{0, 0}, {19, 0}, {19, 19}, {0, 19}}}, 0, 0, source, corrected,
                                   seen.outlets));
}

}  // namespace
}  // namespace rectiq::engine
