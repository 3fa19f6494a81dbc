#pragma once
// Inputs that sit on the warp's decision boundaries, and the check that the certified fast path
// with worker threads reproduces the extended-precision definition on them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/keystone_warp.h"
#include "engine/warp_simd.h"

namespace rectiq::engine {

enum class ImageKind { kFlat, kTwoLevel, kChecker, kRamps, kNoise };
Raster TestImage(ImageKind kind, int w, int h, std::uint32_t seed);

struct WarpCase {
  std::string name;
  Raster source;
  PixelQuad quad{};
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool bicubic = false;
};

// Everything the warp reports, in order, with its text.
struct EventOutlets {
  bool bicubic = false;
  std::vector<std::string> events;
  // `options` with the sampling and with callbacks that record into `events`.
  WarpOptions With(WarpOptions options);
  virtual ~EventOutlets() = default;
  // Called after each progress report is recorded.
  virtual void AfterProgress() {}
};

struct RecordedWarp {
  EventOutlets outlets;
  Raster corrected;
  std::string error;  // what the warp threw, empty if nothing
};

RecordedWarp RunWarp(const WarpCase& c, const WarpOptions& options);

// Runs `c` by the definition on one thread and certified on each of `threadCounts`; reports any
// difference as a test failure naming the case, the pixel and both values. Adds to `counts` how
// the certified runs computed their pixels.
void ExpectSameAsDefinition(const WarpCase& c, const std::vector<int>& threadCounts,
                            WarpCounts& counts);
void ExpectSameAsDefinition(const WarpCase& c, int threads);

// Quadrilaterals of every kind on a source of w x h: mild, strong and nearly degenerate
// keystones, minifying and magnifying.
std::vector<WarpCase> KeystoneKinds(const Raster& source);

// The fixed adversarial cases in both modes, then `randomCount` random quadrilaterals per mode;
// `scale` multiplies the output sizes of the random ones.
std::vector<WarpCase> AdversarialWarpCases(std::uint32_t seed, int randomCount, int scale = 1);

// A test name for each instruction-set level ("Avx512Vbmi"): the tests run once per level, and a
// level this CPU lacks shows as skipped instead of passing unseen.
std::string WarpSimdTestName(WarpSimd simd);

}  // namespace rectiq::engine
