#pragma once
// The certified single sample's steps (the proofs are in bicubic_certificates.h), for
// bicubic_certified.cpp, which runs on every CPU, and bicubic_certified_avx2.cpp, which takes
// AVX2 for the taps' weights and the colour sums. Internal linkage, and no function of the
// standard library's own, as bicubic_certificates.h asks of what the instruction-set files read.

#include <cmath>
#include <cstdint>

#include "engine/bicubic_certificates.h"
#include "engine/bicubic_sampler.h"

namespace rectiq::engine::bicubic {

namespace {

// The byte of the exact sum large + small, clamped and truncated, where |small| < 1.
inline std::uint8_t TruncatedByte(double large, double small) {
  const double whole = std::floor(large);
  const double fraction = large - whole;  // exact
  const double carry = small >= 1 - fraction ? 1.0 : (small < -fraction ? -1.0 : 0.0);
  const double v = whole + carry;
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<std::uint8_t>(v);
}

// The whole sample. Taps supplies the steps an instruction set does its own way:
//   bool TapWeights(dx2, dy2, r, weight, uncertain): the taps' distances rounded to float (r)
//     and their kernel weights, from the squared column and row offsets (16 for an excluded
//     tap); sets bit t of `uncertain` for a tap whose weight needs the extended kernel; false
//     if a root cannot be certified;
//   double Normalise(weight, sum, w): w[t] = weight[t] / sum in single precision, widened;
//     returns the sum of their magnitudes (a bound with ample slack, so its order of summation
//     does not matter);
//   bool OnePartSums(rows, tapRow, firstByte, w, pixel): the pixel from the exact colour sums in
//     one part where all four tap columns are inside the raster, or false to leave them to the
//     loops here.
template <typename Taps>
__attribute__((always_inline)) inline bool SampleCertified(const std::uint8_t* const* rows,
                                                           int width, int height,
                                                           std::uint8_t* pixel, float xs,
                                                           float ys) {
  if (!((xs >= 1 || xs == 0) && (ys >= 1 || ys == 0))) return false;
  const int cx = static_cast<int>(xs);
  const int cy = static_cast<int>(ys);

  double dx2[4];
  double dy2[4];
  int tapCol[4];
  int tapRow[4];
  for (int i = 0; i < 4; ++i) {
    const int col = cx - 1 + i;
    const int row = cy - 1 + i;
    const double dx = double(col) - xs;
    const double dy = double(row) - ys;
    // An excluded tap gets a distance beyond 2: weight 0.
    dx2[i] = col >= 0 && col < width ? dx * dx : 16.0;
    dy2[i] = row >= 0 && row < height ? dy * dy : 16.0;
    tapCol[i] = 3 * (col < 0 ? 0 : (col > width - 1 ? width - 1 : col));
    tapRow[i] = row < 0 ? 0 : (row > height - 1 ? height - 1 : row);
  }

  alignas(32) float r[16];
  alignas(32) float weight[16];
  unsigned uncertain = 0;
  if (!Taps::TapWeights(dx2, dy2, r, weight, uncertain)) return false;
  for (int t = 0; uncertain != 0; ++t, uncertain >>= 1) {
    if ((uncertain & 1) != 0) weight[t] = CubicWeight(r[t]);
  }

  float sum = 0;
  for (int t = 0; t < 16; ++t) sum += weight[t];

  alignas(32) double w[16];
  const double magnitude = Taps::Normalise(weight, sum, w);
  const double bound = 255 * magnitude * (1 + 0x1p-40);  // B below
  const double large = bound * 0x1p-29;
  const double smallest = bound * 0x1p-40;
  alignas(32) double wLarge[16];
  alignas(32) double wSmall[16];
  bool tooSmall = false;
  bool anySmall = false;
  for (int t = 0; t < 16; ++t) {
    const double m = std::fabs(w[t]);
    tooSmall |= w[t] != 0 && !(m > smallest);
    anySmall |= w[t] != 0 && !(m > large);
  }
  if (tooSmall) return false;
  if (!anySmall) {
    if (cx >= 1 && cx + 2 < width && Taps::OnePartSums(rows, tapRow, tapCol[0], w, pixel)) {
      return true;
    }
    double sums[3] = {0, 0, 0};
    for (int j = 0; j < 4; ++j) {
      const std::uint8_t* row = rows[tapRow[j]];
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t* p = row + tapCol[i];
        const double wt = w[4 * j + i];
        for (int c = 0; c < 3; ++c) sums[c] += p[c] * wt;
      }
    }
    for (int c = 0; c < 3; ++c) pixel[c] = TruncatedByte(sums[c], 0);
    return true;
  }
  for (int t = 0; t < 16; ++t) {
    const bool isLarge = std::fabs(w[t]) > large;
    wLarge[t] = isLarge ? w[t] : 0.0;
    wSmall[t] = isLarge ? 0.0 : w[t];
  }

  double sums[6] = {0, 0, 0, 0, 0, 0};  // blue, green, red of the large weights, then the small
  for (int j = 0; j < 4; ++j) {
    const std::uint8_t* row = rows[tapRow[j]];
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t* p = row + tapCol[i];
      const double wl = wLarge[4 * j + i];
      const double ws = wSmall[4 * j + i];
      for (int c = 0; c < 3; ++c) {
        sums[c] += p[c] * wl;
        sums[3 + c] += p[c] * ws;
      }
    }
  }
  for (int c = 0; c < 3; ++c) pixel[c] = TruncatedByte(sums[c], sums[3 + c]);
  return true;
}

}  // namespace

}  // namespace rectiq::engine::bicubic
