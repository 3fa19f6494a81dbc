// The certified single sample on every CPU (the proofs are in bicubic_certificates.h; the same
// sample with AVX2 is bicubic_certified_avx2.cpp).
#include <cmath>
#include <cstring>

#include "engine/bicubic_certified_sample.h"
#include "engine/float_rounding.h"
#include "engine/warp_kernels.h"

namespace rectiq::engine::bicubic {

namespace {

// The low 29 bits are those a float cannot hold, so bit 28 alone among them means exactly halfway:
// 1 + 2^-24 is a midpoint, 1 + 2^-23 is not.
bool IsFloatMidpoint(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & std::uint64_t(kBelowFloat)) == (std::uint64_t{1} << 28);
}

struct BaselineTaps {
  // Taps run row by row: t = 6 pairs dx2[2] with dy2[1]. On false only r has been written; bits
  // are only ever added to uncertain, so the caller must clear it first.
  static bool TapWeights(const double* dx2, const double* dy2, float* r, float* weight,
                         unsigned& uncertain) {
    bool midpoint = false;
    for (int t = 0; t < 16; ++t) {
      const double root = std::sqrt(dx2[t % 4] + dy2[t / 4]);
      midpoint |= IsFloatMidpoint(root);
      r[t] = static_cast<float>(root);
    }
    if (midpoint) return false;
    for (int t = 0; t < 16; ++t) {
      // The kernel takes the distance already rounded to float, not the double root.
      const double x = r[t];
      const double inner = 1.5 * x * x * x - 2.5 * x * x + 1;
      const double outer = -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
      const double w = x >= 2 ? 0.0 : (x <= 1 ? inner : outer);
      const double bound = x <= 1 ? kKernelBoundInner : kKernelBoundOuter;
      const float f = static_cast<float>(w);
      const bool exact = x == 0 || x == 1 || x >= 2;
      if (!exact && !CertainlyRoundsTo(w, f, bound)) uncertain |= 1u << t;
      weight[t] = exact && x != 0 ? 0.0f : f;
    }
    return true;
  }

  static double Normalise(const float* weight, float sum, double* w) {
    double magnitude = 0;
    for (int t = 0; t < 16; ++t) {
      // Both operands are float, so the quotient rounds to single precision before widening;
      // dividing in double would change the weights' bits.
      w[t] = weight[t] / sum;
      magnitude += std::fabs(w[t]);
    }
    return magnitude;
  }

  // False means pixel is untouched, whereas the AVX2 counterpart writes it and returns true.
  static bool OnePartSums(const std::uint8_t* const*, const int*, int, const double*,
                          std::uint8_t*) {
    return false;
  }
};

}  // namespace

bool SampleCertifiedBaseline(const std::uint8_t* const* rows, int width, int height,
                             std::uint8_t* pixel, float xs, float ys) {
  return SampleCertified<BaselineTaps>(rows, width, height, pixel, xs, ys);
}

}  // namespace rectiq::engine::bicubic
