// The long differential test (label "long", registered with -DRECTIQ_LONG_TESTS=ON): well over
// ten million pixels per run, every case at every thread count from 1 to 8, with each set of
// vector kernels, each a test of its own that is skipped where this CPU lacks the instructions.
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "engine/warp_simd.h"
#include "tests/engine/warp_cases.h"

namespace rectiq::engine {
namespace {

const std::vector<int> kAllThreadCounts = {1, 2, 3, 4, 5, 6, 7, 8};

class CertifiedWarpLong : public testing::TestWithParam<WarpSimd> {};

TEST_P(CertifiedWarpLong, AdversarialAndKeystoneCasesAtEveryThreadCount) {
  const WarpSimd simd = GetParam();
  if (simd > WidestWarpSimd()) GTEST_SKIP() << "this CPU has no " << WarpSimdName(simd);
  std::vector<WarpCase> cases = AdversarialWarpCases(20241217, 60, 6);
  const Raster photo = TestImage(ImageKind::kNoise, 900, 650, 99);
  for (bool bicubic : {false, true}) {
    for (WarpCase c : KeystoneKinds(photo)) {
      c.bicubic = bicubic;
      cases.push_back(std::move(c));
    }
  }
  const ScopedWarpSimdLimit limit(simd);
  WarpCounts counts;
  for (const WarpCase& c : cases) ExpectSameAsDefinition(c, kAllThreadCounts, counts);
  const std::int64_t perThreadCount = counts.pixels / std::int64_t(kAllThreadCounts.size());
  std::printf("%s: compared %lld pixels at each thread count, %lld in all\n", WarpSimdName(simd),
              static_cast<long long>(perThreadCount), static_cast<long long>(counts.pixels));
  EXPECT_GE(perThreadCount, 10'000'000);
}

INSTANTIATE_TEST_SUITE_P(Kernels, CertifiedWarpLong, testing::ValuesIn(kEveryWarpSimd),
                         [](const auto& info) { return WarpSimdTestName(info.param); });

}  // namespace
}  // namespace rectiq::engine
