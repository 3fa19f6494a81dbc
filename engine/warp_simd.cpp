/*
 * Detects the widest instruction-set level of the CPU once, during static initialisation, and
 * keeps a process-wide current level beside it. RowWarper reads that level in its constructor to
 * pick its kernels, so a new limit reaches only warps constructed afterwards.
 */
#include "engine/warp_simd.h"

#include <algorithm>
#include <atomic>

namespace rectiq::engine {

namespace {

WarpSimd SupportedWarpSimd() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    return WarpSimd::kBaseline;
  }
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")) {
    return __builtin_cpu_supports("avx512vbmi") ? WarpSimd::kAvx512Vbmi : WarpSimd::kAvx512;
  }
  return WarpSimd::kAvx2;
}

const WarpSimd kSupported = SupportedWarpSimd();
std::atomic<WarpSimd> current{kSupported};

}  // namespace

WarpSimd WidestWarpSimd() {
  return kSupported;
}

WarpSimd CurrentWarpSimd() {
  return current.load(std::memory_order_relaxed);
}

void LimitWarpSimd(WarpSimd widest) {
  // Relies on the enumerators being ordered from narrowest to widest. Each call replaces the
  // previous limit, so a wider one raises the level again, up to kSupported.
  current = std::min(widest, kSupported);
}

const char* WarpSimdName(WarpSimd simd) {
  switch (simd) {
    case WarpSimd::kBaseline:
      return "baseline";
    case WarpSimd::kAvx2:
      return "AVX2";
    case WarpSimd::kAvx512:
      return "AVX-512";
    case WarpSimd::kAvx512Vbmi:
      return "AVX-512 with VBMI";
  }
  return "?";
}

}  // namespace rectiq::engine
