#include "engine/warp_kernels.h"

#include <cstddef>

namespace rectiq::engine {

namespace {

// Tiles of 128 columns, unless nearest takes the fused pass: that pass is quick enough that a
// tile's start costs, and with 256 columns a tile's source lines (some 80 of 700 bytes under the
// bench's trapezoid) still fit in a 512 KiB L2; on a Zen 3 it took 12 % less time than with 128
// (with 512 or whole rows, more).
constexpr int kTileCols = 128;
constexpr int kFusedNearestTileCols = 256;

// Each level's fastest exact route, as measured. AVX2 maps and samples in one pass in both
// modes, without position arrays. The AVX-512 levels take nearest in one pass of their own,
// eight columns to a vector (on an AMD EPYC with AVX-512, one core: 0.35 times OpenCV's time,
// against 0.44 with the four-lane pass and 0.67 through the arrays), and bicubic through the
// position arrays and the eight-lane kernel. What a level's passes leave goes through the arrays
// and the pixel-by-pixel loop of warp_rows.cpp.
constexpr WarpKernels kKernels[] = {
    {
        .simd = WarpSimd::kBaseline,
        .nearestPositions = NearestPositions,
        .copyNearest = nullptr,
        .nearestGroups = {nullptr, nullptr},
        .nearestTileCols = kTileCols,
        .bicubicPositions = BicubicPositions,
        .bicubicRowGroups = nullptr,
        .sampleMany = nullptr,
        .sampleCertified = bicubic::SampleCertifiedBaseline,
    },
    {
        .simd = WarpSimd::kAvx2,
        .nearestPositions = NearestPositionsAvx2,
        .copyNearest = CopyNearestAvx2,
        .nearestGroups = {NearestGroupsAvx2, NearestExactGroupsAvx2},
        .nearestTileCols = kFusedNearestTileCols,
        .bicubicPositions = BicubicPositionsAvx2,
        .bicubicRowGroups = bicubic::SampleRowGroupsAvx2,
        .sampleMany = bicubic::SampleManyAvx2,
        .sampleCertified = bicubic::SampleCertifiedAvx2,
    },
    {
        .simd = WarpSimd::kAvx512,
        .nearestPositions = NearestPositionsAvx512,
        .copyNearest = CopyNearestAvx2,
        .nearestGroups = {NearestGroupsAvx512, NearestExactGroupsAvx512},
        .nearestTileCols = kFusedNearestTileCols,
        .bicubicPositions = BicubicPositionsAvx512,
        .bicubicRowGroups = nullptr,
        .sampleMany = bicubic::SampleManyAvx512,
        .sampleCertified = bicubic::SampleCertifiedAvx2,
    },
    {
        .simd = WarpSimd::kAvx512Vbmi,
        .nearestPositions = NearestPositionsAvx512,
        .copyNearest = CopyNearestAvx2,
        .nearestGroups = {NearestGroupsAvx512, NearestExactGroupsAvx512},
        .nearestTileCols = kFusedNearestTileCols,
        .bicubicPositions = BicubicPositionsAvx512,
        .bicubicRowGroups = nullptr,
        .sampleMany = bicubic::SampleManyAvx512Vbmi,
        .sampleCertified = bicubic::SampleCertifiedAvx2,
    },
};

// Row i is the level kEveryWarpSimd[i].
constexpr bool InLevelOrder() {
  if (sizeof kKernels / sizeof kKernels[0] != sizeof kEveryWarpSimd / sizeof kEveryWarpSimd[0]) {
    return false;
  }
  for (std::size_t i = 0; i < sizeof kKernels / sizeof kKernels[0]; ++i) {
    if (kKernels[i].simd != kEveryWarpSimd[i] || int(kEveryWarpSimd[i]) != int(i)) return false;
  }
  return true;
}
static_assert(InLevelOrder());

}  // namespace

const WarpKernels& WarpKernelsFor(WarpSimd simd) {
  return kKernels[int(simd)];
}

}  // namespace rectiq::engine
