#include "engine/bicubic_sampler.h"

#include <cmath>
#include <cstring>

#include "engine/checked_float.h"
#include "engine/float_rounding.h"

namespace rectiq::engine {

namespace {
constexpr float kA = -0.5f;
}

float CubicWeight(float t) {
  const Extended x = t;
  const Extended a = kA;
  Extended w = 0;
  if (x >= 0 && x <= 1) {
    w = (a + 2) * x * x * x - (a + 3) * x * x + 1;
  } else if (x > 1 && x <= 2) {
    w = a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
  }
  return static_cast<float>(w);
}

// Both passes walk the taps in the same order (rows outer, columns inner) because the weight
// sum is accumulated in single precision and the order decides its last bit.
void BicubicSample(const std::uint8_t* const* rows, const Raster& source, std::uint8_t* pixel,
                   float xs, float ys) {
  const int cx = static_cast<int>(xs);  // truncation: positions are never negative
  const int cy = static_cast<int>(ys);
  const int lastCol = source.Width() - 1;
  const int lastRow = source.Height() - 1;

  // The squared offsets repeat along rows and columns; computing each once gives the same
  // extended-precision values as computing them per tap.
  Extended dx2[4];
  Extended dy2[4];
  bool colIn[4];
  bool rowIn[4];
  for (int i = 0; i < 4; ++i) {
    const int col = cx - 1 + i;
    const int row = cy - 1 + i;
    const Extended dx = Extended(col) - xs;
    const Extended dy = Extended(row) - ys;
    dx2[i] = dx * dx;
    dy2[i] = dy * dy;
    colIn[i] = col >= 0 && col <= lastCol;
    rowIn[i] = row >= 0 && row <= lastRow;
  }

  float weight[4][4];
  float sum = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (!rowIn[j] || !colIn[i]) continue;
      const Extended d2 = dx2[i] + dy2[j];
      // At a distance of 2 or more the kernel is exactly 0, and adding or weighing by 0 changes
      // no sum: skipping the root and the kernel there leaves every bit as it was.
      if (d2 >= 4) {
        weight[j][i] = 0;
        continue;
      }
      weight[j][i] = CubicWeight(static_cast<float>(std::sqrt(d2)));
      sum += weight[j][i];
    }
  }

  Extended blue = 0;
  Extended green = 0;
  Extended red = 0;
  for (int j = 0; j < 4; ++j) {
    if (!rowIn[j]) continue;
    const std::uint8_t* row = rows[cy - 1 + j];
    for (int i = 0; i < 4; ++i) {
      if (!colIn[i] || weight[j][i] == 0) continue;
      const float w = weight[j][i] / sum;
      const std::uint8_t* p = row + 3 * (cx - 1 + i);
      blue += p[0] * Extended(w);
      green += p[1] * Extended(w);
      red += p[2] * Extended(w);
    }
  }

  auto toByte = [](Extended v) -> std::uint8_t {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(v);  // truncation
  };
  pixel[0] = toByte(blue);
  pixel[1] = toByte(green);
  pixel[2] = toByte(red);
}

// The certified sampler. Why each step gives the bits of the definition above:
//
// Distances. For xs, ys at least 1 (or exactly 0) every tap offset col - xs is a multiple of
// the ulp of xs (at least 2^-23) below 3 in magnitude, so it and its square are exact in double,
// and so is the squared distance: its bits run from 2^4 down to 2^-46, 51 bits. The extended
// definition computes the same exact value.
//
// Root. sqrt is correctly rounded both in double and in extended precision. Rounding twice
// (first to double or extended, then to float) gives the correctly rounded float unless the
// first rounding lands exactly on a midpoint between two floats; a value within half an
// extended ulp of a midpoint is also within half a double ulp of it, so if the double root is
// no midpoint, neither is the extended one, and both give the same float.
//
// Kernel. Evaluated in double, it differs from the exact polynomial by less than 2^-52 on
// [0, 1] and 2^-49.6 on (1, 2] (at most four roundings of terms below 1.5, and below 10 on the
// outer lobe); the extended evaluation by 2^-11 of that. Where the double value is further than
// the sum of both bounds from every float midpoint, both round to the same float. Other taps
// take the extended kernel.
//
// Colour sums. With every normalised weight a multiple of 2^-48 (its magnitude at least
// 2^-25), each product byte x weight and every partial sum is a multiple of 2^-48 below 2^13
// (the weights' magnitudes sum to less than 16 / 0.71): 61 bits, so the extended sums are exact
// and equal the 64-bit integer sums of byte x weight x 2^48. Clamping and truncating the exact
// value is then a comparison and a shift.
namespace {

constexpr double kKernelBoundInner = 0x1p-50;
constexpr double kKernelBoundOuter = 0x1p-48;
constexpr int kWeightFractionBits = 48;

// Rounds v to float when every value within `bound` of v rounds to the same float.
bool RoundsToFloat(double v, double bound, float& out) {
  const float f = static_cast<float>(v);
  if (!CertainlyRoundsTo(v, f, bound)) return false;
  out = f;
  return true;
}

bool IsFloatMidpoint(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;  // 52 - 23 bits
  return (bits & kBelowFloat) == (std::uint64_t{1} << 28);
}

// CubicWeight for r >= 0, certified; false where only the extended evaluation can tell.
bool CertifiedCubicWeight(float r, float& weight) {
  const double x = r;
  if (x == 0) {
    weight = 1;
    return true;
  }
  if (x == 1 || x == 2) {  // both polynomials are exactly 0 there
    weight = 0;
    return true;
  }
  if (x < 1) return RoundsToFloat(1.5 * x * x * x - 2.5 * x * x + 1, kKernelBoundInner, weight);
  return RoundsToFloat(-0.5 * x * x * x + 2.5 * x * x - 4 * x + 2, kKernelBoundOuter, weight);
}

std::uint8_t ClampToByte(std::int64_t sum) {
  if (sum < 0) return 0;
  if (sum > (std::int64_t{255} << kWeightFractionBits)) return 255;
  return static_cast<std::uint8_t>(sum >> kWeightFractionBits);
}

}  // namespace

bool BicubicSampleCertified(const std::uint8_t* const* rows, int width, int height,
                            std::uint8_t* pixel, float xs, float ys) {
  if (!((xs >= 1 || xs == 0) && (ys >= 1 || ys == 0))) return false;
  const int cx = static_cast<int>(xs);
  const int cy = static_cast<int>(ys);

  double dx2[4];
  double dy2[4];
  bool colIn[4];
  bool rowIn[4];
  for (int i = 0; i < 4; ++i) {
    const int col = cx - 1 + i;
    const int row = cy - 1 + i;
    const double dx = double(col) - xs;
    const double dy = double(row) - ys;
    dx2[i] = dx * dx;
    dy2[i] = dy * dy;
    colIn[i] = col >= 0 && col < width;
    rowIn[i] = row >= 0 && row < height;
  }

  float weight[4][4];
  float sum = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      weight[j][i] = 0;
      if (!rowIn[j] || !colIn[i]) continue;
      const double d2 = dx2[i] + dy2[j];
      if (d2 >= 4) continue;
      const double root = std::sqrt(d2);
      if (IsFloatMidpoint(root)) return false;
      const float r = static_cast<float>(root);
      float w;
      if (!CertifiedCubicWeight(r, w)) w = CubicWeight(r);
      weight[j][i] = w;
      sum += w;
    }
  }

  std::int64_t blue = 0;
  std::int64_t green = 0;
  std::int64_t red = 0;
  for (int j = 0; j < 4; ++j) {
    if (!rowIn[j]) continue;
    const std::uint8_t* row = rows[cy - 1 + j];
    for (int i = 0; i < 4; ++i) {
      if (!colIn[i] || weight[j][i] == 0) continue;
      const float w = weight[j][i] / sum;
      if (!(std::fabs(w) >= 0x1p-25f)) return false;
      const auto fixed = static_cast<std::int64_t>(double(w) * 0x1p48);
      const std::uint8_t* p = row + 3 * (cx - 1 + i);
      blue += p[0] * fixed;
      green += p[1] * fixed;
      red += p[2] * fixed;
    }
  }
  pixel[0] = ClampToByte(blue);
  pixel[1] = ClampToByte(green);
  pixel[2] = ClampToByte(red);
  return true;
}

}  // namespace rectiq::engine
