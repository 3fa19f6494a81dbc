#pragma once
// The instruction sets the warp's vector kernels may use, chosen at run time.

namespace rectiq::engine {

// Narrowest first; each level's kernels are an entry of WarpKernelsFor (warp_kernels.h).
enum class WarpSimd { kBaseline, kAvx2, kAvx512, kAvx512Vbmi };

// The widest this CPU supports (AVX2 with FMA; AVX-512 F, VL, BW and DQ; those and VBMI).
WarpSimd WidestWarpSimd();

// The widest the kernels use now: WidestWarpSimd() unless limited.
WarpSimd CurrentWarpSimd();

// Limits the kernels, for the whole process, to `widest` (or what the CPU supports): lets the
// tests compare every path with the definition on one machine.
void LimitWarpSimd(WarpSimd widest);

// Every level, narrowest first, and its name for reports.
inline constexpr WarpSimd kEveryWarpSimd[] = {WarpSimd::kBaseline, WarpSimd::kAvx2,
                                              WarpSimd::kAvx512, WarpSimd::kAvx512Vbmi};
const char* WarpSimdName(WarpSimd simd);

// LimitWarpSimd(widest) for the scope's lifetime, then the widest again.
class ScopedWarpSimdLimit {
 public:
  explicit ScopedWarpSimdLimit(WarpSimd widest) { LimitWarpSimd(widest); }
  ~ScopedWarpSimdLimit() { LimitWarpSimd(WidestWarpSimd()); }
  ScopedWarpSimdLimit(const ScopedWarpSimdLimit&) = delete;
  ScopedWarpSimdLimit& operator=(const ScopedWarpSimdLimit&) = delete;
};

}  // namespace rectiq::engine
