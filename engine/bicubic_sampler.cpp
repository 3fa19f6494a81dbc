#include "engine/bicubic_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "engine/checked_float.h"
#include "engine/float_rounding.h"
#include "engine/warp_simd.h"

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
// the sum of both bounds from every float midpoint, both round to the same float. At distances
// 0, 1 and 2 and beyond, both evaluations are exact. Other taps take the extended kernel.
//
// Weight sum and normalised weights: the same single-precision operations in the same order.
// Excluded taps and taps at distance 2 or more add +0, which changes no sum.
//
// Colour sums. Every partial sum of byte x weight is at most B = 255 x the sum of the weights'
// magnitudes. Each product byte x weight is exact (32 bits), and a multiple of the ulp U of its
// weight w, where U > |w| 2^-24. So where every nonzero |w| > B 2^-40, every partial sum is a
// multiple of the smallest U below 2^64 U: the extended sums are exact, and the definition's
// byte is that of the exact sum. We form that sum in two exact parts: the taps with
// |w| > B 2^-29 (partial sums below 2^53 times their smallest U: exact in double) and the rest
// (partial sums below 16 x 255 x B 2^-29 < 2^53 times their smallest U, which exceeds B 2^-64:
// exact too). The small part is below 1, so the truncated total is the large part's integer
// part plus a carry found by exact comparisons. The order of the terms does not matter in exact
// sums, and taps of weight 0 may be added (as +0) rather than skipped. Weights below B 2^-40,
// where the definition itself rounds, take the definition.
namespace {

constexpr double kKernelBoundInner = 0x1p-50;
constexpr double kKernelBoundOuter = 0x1p-48;

bool IsFloatMidpoint(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;  // 52 - 23 bits
  return (bits & kBelowFloat) == (std::uint64_t{1} << 28);
}

// The byte of the exact sum large + small, clamped and truncated, where |small| < 1.
std::uint8_t TruncatedByte(double large, double small) {
  const double whole = std::floor(large);
  const double fraction = large - whole;  // exact
  const double carry = small >= 1 - fraction ? 1.0 : (small < -fraction ? -1.0 : 0.0);
  const double v = whole + carry;
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<std::uint8_t>(v);
}

// The taps' distances rounded to float (r) and their kernel weights, from the squared column
// and row offsets (16 for an excluded tap). Sets bit t of `uncertain` for a tap whose weight
// needs the extended kernel; false if a root cannot be certified.
bool TapWeights(const double* dx2, const double* dy2, float* r, float* weight,
                unsigned& uncertain) {
  bool midpoint = false;
  for (int t = 0; t < 16; ++t) {
    const double root = std::sqrt(dx2[t % 4] + dy2[t / 4]);
    midpoint |= IsFloatMidpoint(root);
    r[t] = static_cast<float>(root);
  }
  if (midpoint) return false;
  for (int t = 0; t < 16; ++t) {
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

// The same four taps at a time; every lane computes what TapWeights computes for its tap.
__attribute__((target("avx2"))) bool TapWeightsAvx2(const double* dx2, const double* dy2, float* r,
                                                    float* weight, unsigned& uncertain) {
  const __m256d dx2v = _mm256_loadu_pd(dx2);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1);
  const __m256d two = _mm256_set1_pd(2);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m128i exponentBits = _mm_set1_epi32(0x7F800000);
  const __m128i mantissaBits = _mm_set1_epi32(0x007FFFFF);
  __m256i midpoint = _mm256_setzero_si256();
  for (int j = 0; j < 4; ++j) {
    const __m256d root = _mm256_sqrt_pd(_mm256_add_pd(dx2v, _mm256_set1_pd(dy2[j])));
    const __m128 rf = _mm256_cvtpd_ps(root);
    _mm_storeu_ps(r + 4 * j, rf);
    const __m256d x = _mm256_cvtps_pd(rf);

    const __m256d square = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.5), x), x);
    const __m256d inner = _mm256_add_pd(
        _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(1.5), x), x), x),
                      square),
        one);
    const __m256d outer = _mm256_add_pd(
        _mm256_sub_pd(
            _mm256_add_pd(
                _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(-0.5), x), x), x), square),
            _mm256_mul_pd(_mm256_set1_pd(4), x)),
        two);
    const __m256d innerLobe = _mm256_cmp_pd(x, one, _CMP_LE_OQ);
    const __m256d beyond = _mm256_cmp_pd(x, two, _CMP_GE_OQ);
    const __m256d w = _mm256_andnot_pd(beyond, _mm256_blendv_pd(outer, inner, innerLobe));
    const __m256d bound = _mm256_blendv_pd(_mm256_set1_pd(kKernelBoundOuter),
                                           _mm256_set1_pd(kKernelBoundInner), innerLobe);

    const __m128 wfShort = _mm256_cvtpd_ps(w);
    const __m256d wfd = _mm256_cvtps_pd(wfShort);
    const __m128i wBits = _mm_castps_si128(wfShort);
    const __m256d power = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_and_si128(wBits, exponentBits)));
    const __m256d halfUlp = _mm256_mul_pd(power, _mm256_set1_pd(0x1p-24));
    const __m256d atPower = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(
        _mm_cmpeq_epi32(_mm_and_si128(wBits, mantissaBits), _mm_setzero_si128())));
    const __m256d halfGap =
        _mm256_blendv_pd(halfUlp, _mm256_mul_pd(halfUlp, _mm256_set1_pd(0.5)), atPower);
    const __m256d distance = _mm256_andnot_pd(signBit, _mm256_sub_pd(w, wfd));
    const __m256d certain = _mm256_and_pd(
        _mm256_cmp_pd(_mm256_add_pd(distance, bound), halfGap, _CMP_LT_OQ),
        _mm256_cmp_pd(_mm256_andnot_pd(signBit, wfd), _mm256_set1_pd(0x1p-100), _CMP_GE_OQ));
    const __m256d atZero = _mm256_cmp_pd(x, zero, _CMP_EQ_OQ);
    const __m256d exact =
        _mm256_or_pd(_mm256_or_pd(atZero, _mm256_cmp_pd(x, one, _CMP_EQ_OQ)), beyond);
    uncertain |= unsigned(~_mm256_movemask_pd(_mm256_or_pd(certain, exact)) & 0xF) << (4 * j);
    const __m256d zeroWeight = _mm256_andnot_pd(atZero, exact);
    _mm_storeu_ps(weight + 4 * j, _mm256_cvtpd_ps(_mm256_blendv_pd(wfd, zero, zeroWeight)));
  }
  return _mm256_testz_si256(midpoint, midpoint) != 0;
}

// w[t] = weight[t] / sum in single precision, widened; returns the sum of their magnitudes (a
// bound with ample slack, so its order of summation does not matter).
__attribute__((target("avx2"))) double NormaliseAvx2(const float* weight, float sum, double* w) {
  const __m256 divisor = _mm256_set1_ps(sum);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  __m256d magnitude = _mm256_setzero_pd();
  for (int half = 0; half < 2; ++half) {
    const __m256 n = _mm256_div_ps(_mm256_loadu_ps(weight + 8 * half), divisor);
    const __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(n));
    const __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(n, 1));
    _mm256_storeu_pd(w + 8 * half, low);
    _mm256_storeu_pd(w + 8 * half + 4, high);
    magnitude = _mm256_add_pd(magnitude, _mm256_andnot_pd(signBit, low));
    magnitude = _mm256_add_pd(magnitude, _mm256_andnot_pd(signBit, high));
  }
  alignas(32) double m[4];
  _mm256_store_pd(m, magnitude);
  return (m[0] + m[1]) + (m[2] + m[3]);
}

// The exact colour sums of the 16 taps with all four tap columns inside the raster: each tap
// row is 12 contiguous bytes, blue, green, red of four pixels, taken as three vectors of four
// and multiplied by their weights. The sums are exact, so the lanes may be added in any order.
__attribute__((target("avx2"))) void ColourSumsAvx2(const std::uint8_t* const* rows,
                                                    const int* tapRow, int firstByte,
                                                    const double* w, std::uint8_t* pixel) {
  __m256d acc0 = _mm256_setzero_pd();
  __m256d acc1 = _mm256_setzero_pd();
  __m256d acc2 = _mm256_setzero_pd();
  for (int j = 0; j < 4; ++j) {
    const std::uint8_t* p = rows[tapRow[j]] + firstByte;
    std::int64_t low;
    std::int32_t high;
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + 8, 4);
    const __m128i bytes = _mm_insert_epi32(_mm_cvtsi64_si128(low), high, 2);
    const __m256d v0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes));
    const __m256d v1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4)));
    const __m256d v2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 8)));
    const __m256d weights = _mm256_loadu_pd(w + 4 * j);
    acc0 = _mm256_add_pd(acc0, _mm256_mul_pd(v0, _mm256_permute4x64_pd(weights, 0x40)));
    acc1 = _mm256_add_pd(acc1, _mm256_mul_pd(v1, _mm256_permute4x64_pd(weights, 0xA5)));
    acc2 = _mm256_add_pd(acc2, _mm256_mul_pd(v2, _mm256_permute4x64_pd(weights, 0xFE)));
  }
  alignas(32) double a[12];
  _mm256_store_pd(a, acc0);
  _mm256_store_pd(a + 4, acc1);
  _mm256_store_pd(a + 8, acc2);
  // Lanes: b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
  pixel[0] = TruncatedByte((a[0] + a[3]) + (a[6] + a[9]), 0);
  pixel[1] = TruncatedByte((a[1] + a[4]) + (a[7] + a[10]), 0);
  pixel[2] = TruncatedByte((a[2] + a[5]) + (a[8] + a[11]), 0);
}

// The whole sample; compiled once for the baseline and once for AVX2.
template <bool kAvx2>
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
    tapCol[i] = 3 * std::min(std::max(col, 0), width - 1);
    tapRow[i] = std::min(std::max(row, 0), height - 1);
  }

  alignas(32) float r[16];
  alignas(32) float weight[16];
  unsigned uncertain = 0;
  bool weighed;
  if constexpr (kAvx2) {
    weighed = TapWeightsAvx2(dx2, dy2, r, weight, uncertain);
  } else {
    weighed = TapWeights(dx2, dy2, r, weight, uncertain);
  }
  if (!weighed) return false;
  for (int t = 0; uncertain != 0; ++t, uncertain >>= 1) {
    if ((uncertain & 1) != 0) weight[t] = CubicWeight(r[t]);
  }

  float sum = 0;
  for (int t = 0; t < 16; ++t) sum += weight[t];

  alignas(32) double w[16];
  double magnitude = 0;
  if constexpr (kAvx2) {
    magnitude = NormaliseAvx2(weight, sum, w);
  } else {
    for (int t = 0; t < 16; ++t) {
      w[t] = weight[t] / sum;
      magnitude += std::fabs(w[t]);
    }
  }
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
    if constexpr (kAvx2) {
      if (cx >= 1 && cx + 2 < width) {
        ColourSumsAvx2(rows, tapRow, tapCol[0], w, pixel);
        return true;
      }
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

// The lanes' doubles rounded to float precision, to nearest with ties to even, and kept as
// doubles: what converting to float and back gives, for the positive doubles whose float is
// normal (the kernels' roots, 0 or at least 2^-23), in integer operations on the bits instead
// of two conversions, which the kernels' other conversions keep busy. Adding 2^28 - 1 plus the
// last bit that stays (ties to even), then clearing the 29 bits a float does not have, rounds
// the significand; a carry out of it steps the exponent, as the rounding does.
constexpr std::int64_t kBelowFloat = (std::int64_t{1} << 29) - 1;

__attribute__((target("avx2,fma"))) inline __m256d RoundedToFloatAvx2(__m256d v) {
  const __m256i bits = _mm256_castpd_si256(v);
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi64(bits, 29), _mm256_set1_epi64x(1));
  return _mm256_castsi256_pd(_mm256_andnot_si256(
      _mm256_set1_epi64x(kBelowFloat),
      _mm256_add_epi64(_mm256_add_epi64(bits, _mm256_set1_epi64x(kBelowFloat >> 1)), odd)));
}

RECTIQ_AVX512 inline __m512d RoundedToFloatAvx512(__m512d v) {
  const __m512i bits = _mm512_castpd_si512(v);
  const __m512i odd = _mm512_and_si512(_mm512_srli_epi64(bits, 29), _mm512_set1_epi64(1));
  return _mm512_castsi512_pd(_mm512_andnot_si512(
      _mm512_set1_epi64(kBelowFloat),
      _mm512_add_epi64(_mm512_add_epi64(bits, _mm512_set1_epi64(kBelowFloat >> 1)), odd)));
}

// TruncatedByte(large, small) per lane.
__attribute__((target("avx2,fma"))) inline __m128i TruncatedBytesAvx2(__m256d large,
                                                                      __m256d small) {
  const __m256d unit = _mm256_set1_pd(1);
  const __m256d whole = _mm256_round_pd(large, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256d fraction = _mm256_sub_pd(large, whole);
  const __m256d up = _mm256_cmp_pd(small, _mm256_sub_pd(unit, fraction), _CMP_GE_OQ);
  const __m256d down =
      _mm256_cmp_pd(small, _mm256_sub_pd(_mm256_setzero_pd(), fraction), _CMP_LT_OQ);
  const __m256d v =
      _mm256_sub_pd(_mm256_add_pd(whole, _mm256_and_pd(up, unit)), _mm256_and_pd(down, unit));
  const __m256d clamped = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255));
  return _mm256_cvttpd_epi32(clamped);
}

// The pixels of the lanes in `done`, one by one: blue, green, red in the low three bytes of
// each lane's value.
inline void StoreLanePixels(const std::uint32_t* values, int lanes, unsigned done,
                            std::uint8_t* const* pixels) {
  for (int p = 0; p < lanes; ++p) {
    if ((done & (1u << p)) == 0) continue;
    pixels[p][0] = std::uint8_t(values[p]);
    pixels[p][1] = std::uint8_t(values[p] >> 8);
    pixels[p][2] = std::uint8_t(values[p] >> 16);
  }
}

// One tap row of four lanes: from the 12 bytes at row + first[p] (blue, green, red of four
// pixels), bytes[c] gets the colour c of the four taps in dword p.
__attribute__((target("avx2,fma"))) inline void TapRowBytesAvx2(const std::uint8_t* row,
                                                                const std::int32_t* first,
                                                                __m128i* bytes) {
  const __m128i planar = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  __m128i lane[4];
  for (int p = 0; p < 4; ++p) {
    lane[p] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first[p])), planar);
  }
  const __m128i low01 = _mm_unpacklo_epi32(lane[0], lane[1]);   // b0 b1 g0 g1
  const __m128i low23 = _mm_unpacklo_epi32(lane[2], lane[3]);   // b2 b3 g2 g3
  const __m128i high01 = _mm_unpackhi_epi32(lane[0], lane[1]);  // r0 r1 - -
  const __m128i high23 = _mm_unpackhi_epi32(lane[2], lane[3]);  // r2 r3 - -
  bytes[0] = _mm_unpacklo_epi64(low01, low23);
  bytes[1] = _mm_unpackhi_epi64(low01, low23);
  bytes[2] = _mm_unpacklo_epi64(high01, high23);
}

// Four pixels at a time, one per lane, in the tap order of the definition; what differs from
// the single sample above, and why it gives the same bits:
//
// Tap offsets. For xs >= 1, f = xs - trunc(xs) is exact and every offset (i - 1) - f is a
// multiple of 2^-23 below 3 in magnitude: 25 bits, so its square and the squared distance are
// exact in double as above.
//
// Root. The double root rounds to the float of the extended root unless it is a float midpoint
// m (see above), and here it is one only where d2 = m^2 exactly, which both round alike (the
// exact root is m in both, and ties go to even). Otherwise: m has 25 significant bits, so with
// 2^e <= m < 2^(e+1) both m^2 and d2 are multiples of 2^(2e-48), or of 2^-46 for e >= 1, and
// a nonzero d2 - m^2 is at least that; a double root within half a double ulp of m needs
// |d2 - m^2| <= 2^(e-53) (2m + 2^(e-53)) < 2^(2e-51), less than that for every e <= 2 (the
// roots here stay below 4.3).
//
// Kernel. With x a float, Horner's scheme in fused multiply-adds for the four central taps: on
// the inner lobe ((1.5 x - 2.5) x + 0) x + 1 takes three roundings of values below 2.5 (error
// below 2^-50.6); on the outer lobe 2.5 - 0.5 x (in [1.5, 2), 25 bits), its product with x (49
// bits) minus 4 are exact, and ((2.5 - 0.5 x) x - 4) x + 2 is rounded once, below 0.1; the
// extended kernel is within 2^-57 of the exact one. So the extended value lies within 2^-50 of
// the double w, strictly inside [fl(w - 2^-48), fl(w + 2^-48)] (each rounding moves less than
// 2^-52); where both ends round to the same float, rounding is monotone and the extended value
// rounds to it too, as does w. The twelve ring taps take the factored form and its relative
// bound (see the eight-lane kernel below). A weight of exactly 0 (distance 1, and 2 or more) is
// exact in both and takes the bound 0. A lane with any other tap not so certified is left to
// the single sample, which takes the extended kernel for that tap. The fused operations change
// no byte: only their error bound matters here.
//
// Colour sums. In one exact part, or in two where some weight is small, or left to the single
// sample where one is tiny, decided as in the eight-lane kernel below.
__attribute__((target("avx2,fma"), always_inline)) inline unsigned SampleFourAvx2(
    const Raster& source, std::uint8_t* const* pixels, const float* xs, const float* ys) {
  const int width = source.Width();
  const int height = source.Height();
  const __m128 x = _mm_loadu_ps(xs);
  const __m128 y = _mm_loadu_ps(ys);
  const __m128i cx = _mm_cvttps_epi32(x);
  const __m128i cy = _mm_cvttps_epi32(y);
  const __m128i lastCx = _mm_set1_epi32(width - 3);
  const __m128i lastCy = _mm_set1_epi32(height - 3);
  // Each tap row is read as 16 bytes from its first tap: 4 more than the taps, which the
  // raster holds unless the taps end in its last row within 4 bytes of its end.
  const __m128i outside = _mm_or_si128(
      _mm_or_si128(_mm_cmpgt_epi32(cx, lastCx), _mm_cmpgt_epi32(cy, lastCy)),
      _mm_and_si128(_mm_cmpgt_epi32(cx, _mm_set1_epi32(width - 5)), _mm_cmpeq_epi32(cy, lastCy)));
  const __m128 fromOne =
      _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(1)), _mm_cmpge_ps(y, _mm_set1_ps(1)));
  const unsigned interior =
      unsigned(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(outside), fromOne)));
  if (interior == 0) return 0;

  // The byte offset of each lane's first tap; lanes not sampled read those of a sampled lane.
  const int stride = 3 * width;
  alignas(16) std::int32_t first[4];
  _mm_store_si128(
      reinterpret_cast<__m128i*>(first),
      _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(cy, _mm_set1_epi32(1)), _mm_set1_epi32(stride)),
                    _mm_mullo_epi32(_mm_sub_epi32(cx, _mm_set1_epi32(1)), _mm_set1_epi32(3))));
  const int sampled = __builtin_ctz(interior);
  for (int p = 0; p < 4; ++p) {
    if ((interior & (1u << p)) == 0) first[p] = first[sampled];
  }

  const __m256d fx = _mm256_sub_pd(_mm256_cvtps_pd(x), _mm256_cvtepi32_pd(cx));
  const __m256d fy = _mm256_sub_pd(_mm256_cvtps_pd(y), _mm256_cvtepi32_pd(cy));
  __m256d dx2[4];
  __m256d dy2[4];
  for (int i = 0; i < 4; ++i) {
    const __m256d dx = _mm256_sub_pd(_mm256_set1_pd(i - 1), fx);
    const __m256d dy = _mm256_sub_pd(_mm256_set1_pd(i - 1), fy);
    dx2[i] = _mm256_mul_pd(dx, dx);
    dy2[i] = _mm256_mul_pd(dy, dy);
  }

  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1);
  const __m256d two = _mm256_set1_pd(2);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d innerBound = _mm256_set1_pd(0x1p-48);
  const __m256d ringBoundScale = _mm256_set1_pd(0x1p-49);
  const __m256d ringBoundFloor = _mm256_set1_pd(0x1p-58);
  const __m256d innerA = _mm256_set1_pd(1.5), innerB = _mm256_set1_pd(-2.5);
  const __m256d outerA = _mm256_set1_pd(-0.5), outerB = _mm256_set1_pd(2.5);
  const __m256d outerC = _mm256_set1_pd(-4), outerD = _mm256_set1_pd(2);
  const __m128 floatSign = _mm_set1_ps(-0.0f);
  __m128 certain = _mm_castsi128_ps(_mm_set1_epi32(-1));
  __m256 weight[8];  // taps 2k (low half) and 2k + 1
  __m128 even = _mm_setzero_ps();
  __m128 sum = _mm_setzero_ps();
  // The magnitudes' sum and the smallest nonzero one, two taps at a time.
  __m256 magnitudes = _mm256_setzero_ps();
  __m256 smallests = _mm256_set1_ps(HUGE_VALF);
#pragma GCC unroll 16
  for (int t = 0; t < 16; ++t) {
    const __m256d root = _mm256_sqrt_pd(_mm256_add_pd(dx2[t % 4], dy2[t / 4]));
    const __m256d xk = RoundedToFloatAvx2(root);
    // Taps of the outer ring lie at least 1 away in a row or a column: always on the outer
    // lobe, taken in its factored form (see the eight-lane kernel below for the bounds).
    __m256d w;
    __m256d bound;
    if (t % 4 == 0 || t % 4 == 3 || t / 4 == 0 || t / 4 == 3) {
      const __m256d xr = _mm256_min_pd(xk, two);
      const __m256d u = _mm256_sub_pd(two, xr);
      w = _mm256_mul_pd(_mm256_mul_pd(u, u), _mm256_fnmadd_pd(half, xr, half));
      bound = _mm256_fmadd_pd(_mm256_andnot_pd(signBit, w), ringBoundScale, ringBoundFloor);
    } else {
      // ((A x + B) x + C) x + D with the coefficients of the lane's lobe.
      const __m256d innerLobe = _mm256_cmp_pd(xk, one, _CMP_LE_OQ);
      w = _mm256_fmadd_pd(
          _mm256_fmadd_pd(_mm256_fmadd_pd(_mm256_blendv_pd(outerA, innerA, innerLobe), xk,
                                          _mm256_blendv_pd(outerB, innerB, innerLobe)),
                          xk, _mm256_andnot_pd(innerLobe, outerC)),
          xk, _mm256_blendv_pd(outerD, one, innerLobe));
      bound = innerBound;
    }
    // A weight of exactly 0 takes the bound 0 (as in the eight-lane kernel).
    bound = _mm256_and_pd(bound, _mm256_cmp_pd(w, zero, _CMP_NEQ_UQ));
    const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(w, bound));
    const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(w, bound));
    certain = _mm_and_ps(certain, _mm_cmpeq_ps(low, high));
    sum = _mm_add_ps(sum, low);
    if (t % 2 == 0) {
      even = low;
    } else {
      weight[t / 2] = _mm256_set_m128(low, even);
      const __m256 m = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), weight[t / 2]);
      magnitudes = _mm256_add_ps(magnitudes, m);
      smallests = _mm256_min_ps(
          smallests, _mm256_blendv_ps(m, _mm256_set1_ps(HUGE_VALF),
                                      _mm256_cmp_ps(m, _mm256_setzero_ps(), _CMP_EQ_OQ)));
    }
  }
  const __m128 magnitude =
      _mm_add_ps(_mm256_castps256_ps128(magnitudes), _mm256_extractf128_ps(magnitudes, 1));
  const __m128 smallest =
      _mm_min_ps(_mm256_castps256_ps128(smallests), _mm256_extractf128_ps(smallests, 1));
  // One exact part, two, or the single sample: decided as in the eight-lane kernel, from the
  // weights before normalisation.
  const __m128 large = _mm_mul_ps(magnitude, _mm_set1_ps(255 * 0x1p-29f * (1 + 0x1p-16f)));
  const __m128 bounded =
      _mm_cmpgt_ps(_mm_andnot_ps(floatSign, sum), _mm_mul_ps(large, _mm_set1_ps(0x1p13f)));
  const __m128 onePart = _mm_cmpgt_ps(smallest, large);
  const __m128 twoParts = _mm_cmpgt_ps(smallest, _mm_mul_ps(large, _mm_set1_ps(0x1p-11f)));
  const unsigned done =
      interior & unsigned(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(certain, bounded), twoParts)));
  if (done == 0) return 0;

  const std::uint8_t* data = source.Row(0);
  __m256d blue = zero, green = zero, red = zero;
  __m256d blueSmall = zero, greenSmall = zero, redSmall = zero;
  const __m256 divisor = _mm256_set_m128(sum, sum);
  const __m256 largePair = _mm256_set_m128(large, large);
  const bool split = (done & ~unsigned(_mm_movemask_ps(onePart))) != 0;
  __m128i tapBytes[3];
  __m128i columns[4];  // picks one tap's byte of each lane
  for (int i = 0; i < 4; ++i) {
    columns[i] =
        _mm_set_epi8(-1, -1, -1, 12 + i, -1, -1, -1, 8 + i, -1, -1, -1, 4 + i, -1, -1, -1, i);
  }
  if (split) {
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      const __m256 pair = _mm256_div_ps(weight[k], divisor);
      if (k % 2 == 0) TapRowBytesAvx2(data + (k / 2) * stride, first, tapBytes);
      // The small weights (and the zeros) go to the second sums.
      const __m256 isLarge =
          _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), weight[k]), largePair, _CMP_GT_OQ);
      for (int h = 0; h < 2; ++h) {
        const auto widen = [h](__m256 v) __attribute__((target("avx2,fma"))) {
          return _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
        };
        const __m128i column = columns[(2 * k + h) % 4];
        const __m256d vb = _mm256_cvtepi32_pd(_mm_shuffle_epi8(tapBytes[0], column));
        const __m256d vg = _mm256_cvtepi32_pd(_mm_shuffle_epi8(tapBytes[1], column));
        const __m256d vr = _mm256_cvtepi32_pd(_mm_shuffle_epi8(tapBytes[2], column));
        const __m256d w = widen(_mm256_and_ps(pair, isLarge));
        const __m256d ws = widen(_mm256_andnot_ps(isLarge, pair));
        blue = _mm256_fmadd_pd(vb, w, blue);
        green = _mm256_fmadd_pd(vg, w, green);
        red = _mm256_fmadd_pd(vr, w, red);
        blueSmall = _mm256_fmadd_pd(vb, ws, blueSmall);
        greenSmall = _mm256_fmadd_pd(vg, ws, greenSmall);
        redSmall = _mm256_fmadd_pd(vr, ws, redSmall);
      }
    }
  } else {
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      const __m256 pair = _mm256_div_ps(weight[k], divisor);
      if (k % 2 == 0) TapRowBytesAvx2(data + (k / 2) * stride, first, tapBytes);
      for (int h = 0; h < 2; ++h) {
        const __m256d w =
            _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(pair) : _mm256_extractf128_ps(pair, 1));
        const __m128i column = columns[(2 * k + h) % 4];
        // byte x weight is exact (32 bits), so fusing it with the exact sum changes nothing.
        blue = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_shuffle_epi8(tapBytes[0], column)), w, blue);
        green =
            _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_shuffle_epi8(tapBytes[1], column)), w, green);
        red = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_shuffle_epi8(tapBytes[2], column)), w, red);
      }
    }
  }

  // Blue, green, red in the low three bytes of each lane's dword.
  const __m128i bgr =
      _mm_or_si128(TruncatedBytesAvx2(blue, blueSmall),
                   _mm_or_si128(_mm_slli_epi32(TruncatedBytesAvx2(green, greenSmall), 8),
                                _mm_slli_epi32(TruncatedBytesAvx2(red, redSmall), 16)));
  alignas(16) std::uint32_t values[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(values), bgr);
  StoreLanePixels(values, 4, done, pixels);
  return done;
}

// All n samples, four at a time; lists those it leaves in left[] and returns their count.
__attribute__((target("avx2,fma"))) int SampleManyAvx2(const Raster& source, const float* xs,
                                                       const float* ys, std::uint8_t* const* pixels,
                                                       int n, int* left) {
  int leftCount = 0;
  for (int i = 0; i < n; i += 4) {
    const int lanes = std::min(4, n - i);
    alignas(16) float fourX[4];
    alignas(16) float fourY[4];
    std::uint8_t* fourPixels[4];
    for (int p = 0; p < 4; ++p) {  // unused lanes repeat the first and write the same bytes
      const int q = i + (p < lanes ? p : 0);
      fourX[p] = xs[q];
      fourY[p] = ys[q];
      fourPixels[p] = pixels[q];
    }
    const unsigned done = SampleFourAvx2(source, fourPixels, fourX, fourY);
    for (int p = 0; p < lanes; ++p) {
      if ((done & (1u << p)) == 0) left[leftCount++] = i + p;
    }
  }
  return leftCount;
}

// The same kernel eight pixels at a time with AVX-512 (doubles in 512-bit vectors, floats in
// 256-bit ones): every lane performs the operations of SampleFourAvx2's lanes, in the same
// order, so every argument above holds lane by lane.

// One tap row of eight lanes as loaded: the 16 bytes at row + first[p] for lane p (the 12 of the
// row's four taps, blue, green, red of each, and four more), in the 128-bit lane p % 4 of
// tables[p / 4].
RECTIQ_AVX512 inline void TapRowTablesAvx512(const std::uint8_t* row, const std::int32_t* first,
                                             __m512i* tables) {
  for (int h = 0; h < 2; ++h) {
    const auto at = [&](int p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first[4 * h + p]));
    };
    tables[h] = _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(at(0)), at(1), 1), at(2), 2),
        at(3), 3);
  }
}

// The same row as the colour sums take it without VBMI: byte j of every lane in the dwords of
// half j % 2 of pairs[j / 2]. A byte shuffle within the 128-bit lanes spreads four bytes into
// dwords, and a two-source dword permute gathers two of them from all eight lanes: 6 shuffles
// and 6 permutes instead of a transposition.
RECTIQ_AVX512 inline void TapRowBytesAvx512(const std::uint8_t* row, const std::int32_t* first,
                                            __m512i* pairs) {
  __m512i lanes[2];
  TapRowTablesAvx512(row, first, lanes);
  for (int g = 0; g < 3; ++g) {
    // Dword k of every 128-bit lane: byte 4 g + k of that lane.
    const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(
        4 * g, -1, -1, -1, 4 * g + 1, -1, -1, -1, 4 * g + 2, -1, -1, -1, 4 * g + 3, -1, -1, -1));
    const __m512i low = _mm512_shuffle_epi8(lanes[0], spread);
    const __m512i high = _mm512_shuffle_epi8(lanes[1], spread);
    for (int k = 0; k < 4; k += 2) {
      // Dword k of lanes 0..3 (from low) and 4..7 (from high), then dword k + 1 likewise.
      const __m512i gather =
          _mm512_setr_epi32(k, 4 + k, 8 + k, 12 + k, 16 + k, 20 + k, 24 + k, 28 + k, k + 1, 5 + k,
                            9 + k, 13 + k, 17 + k, 21 + k, 25 + k, 29 + k);
      pairs[2 * g + k / 2] = _mm512_permutex2var_epi32(low, gather, high);
    }
  }
}

// Byte j of a tap row's eight lanes (see TapRowBytesAvx512) as doubles.
RECTIQ_AVX512 inline __m512d TapByteAvx512(const __m512i* pairs, int j) {
  const __m512i pair = pairs[j / 2];
  return _mm512_cvtepi32_pd(j % 2 == 0 ? _mm512_castsi512_si256(pair)
                                       : _mm512_extracti64x4_epi64(pair, 1));
}

// Byte j of a tap row's eight lanes (from TapRowTablesAvx512) as doubles, with VBMI: no
// spreading, but one two-source byte permute that writes byte j of every lane into the low byte
// of its own qword, the remaining bytes taken, under the mask, from the index itself:
// 0x43300000000000bb is the double 2^52 + b, so one exact subtraction makes it b. One permute and
// one subtraction per tap colour, instead of a share of a shuffle and a permute, an extraction
// and a conversion, take about a tenth off the bicubic warp. The permute is written as an
// instruction rather than an intrinsic: the kernel is compiled once with and once without
// VBMI from one template, and a function's instruction sets cannot follow a template argument;
// in the instantiation without VBMI this code does not exist, and the compiler cannot bring the
// instruction in anywhere else.
RECTIQ_AVX512 inline __m512d TapByteVbmi(const __m512i* tables, int j) {
  __m512i bits = _mm512_set1_epi64(0x4330000000000000 + j);
  bits = _mm512_add_epi64(bits, _mm512_setr_epi64(0, 16, 32, 48, 64, 80, 96, 112));
  const __mmask64 lowBytes = 0x0101010101010101;
  // bits = tables[index] in the masked bytes, the index's own bytes in the others.
  asm("vpermi2b %[high], %[low], %[bits]%{%[mask]%}"
      : [bits] "+v"(bits)
      : [low] "v"(tables[0]), [high] "v"(tables[1]), [mask] "Yk"(lowBytes));
  return _mm512_sub_pd(_mm512_castsi512_pd(bits), _mm512_set1_pd(0x1p52));
}

// A tap row's bytes in the form either kernel takes them (at most six registers), and byte j of
// its eight lanes as doubles.
template <bool kVbmi>
RECTIQ_AVX512 inline void TapRowAvx512(const std::uint8_t* row, const std::int32_t* first,
                                       __m512i* bytes) {
  if constexpr (kVbmi) {
    TapRowTablesAvx512(row, first, bytes);
  } else {
    TapRowBytesAvx512(row, first, bytes);
  }
}

template <bool kVbmi>
RECTIQ_AVX512 inline __m512d TapColourAvx512(const __m512i* bytes, int j) {
  if constexpr (kVbmi) {
    return TapByteVbmi(bytes, j);
  } else {
    return TapByteAvx512(bytes, j);
  }
}

// Whether the eight pixels follow one another in one row, pixels[0] first.
RECTIQ_AVX512 inline bool ContiguousPixels(std::uint8_t* const* pixels) {
  static_assert(sizeof(std::uint8_t*) == 8);
  const __m512i at = _mm512_loadu_si512(pixels);
  const __m512i expected =
      _mm512_add_epi64(_mm512_set1_epi64(reinterpret_cast<std::int64_t>(pixels[0])),
                       _mm512_setr_epi64(0, 3, 6, 9, 12, 15, 18, 21));
  return _mm512_cmpeq_epi64_mask(at, expected) == 0xFF;
}

// The four-lane kernel above and the eight-lane one below share two steps, proven here:
//
// Ring taps (the outer twelve, always on the outer lobe) take the kernel in its factored form
// w = (2 - x)^2 (0.5 - 0.5 x): for a float x in [1, 2], 2 - x and 0.5 - 0.5 x are exact, so is
// (2 - x)^2 (48 bits), and the product is rounded once: w is within 2^-53 |w| of the exact
// kernel. The extended definition, a x x x - 5 a x x + 8 a x - 4 a, rounds a x^3 (below 4:
// 2^-63), the first sum (below 8: 2^-62) and the second (below 4: 2^-63); its last step adds 2
// to a value in [-2.08, -2], exact. So it lies within 2^-61 of the exact kernel, and within
// 2^-52 |w| + 2^-61 of w. The bound b = |w| 2^-49 + 2^-58 (one fused rounding) exceeds that
// plus the roundings of w - b and w + b: where both round to the same float, the definition's
// weight rounds to it too. Unlike the fixed bound of Horner's form this shrinks with the weight,
// so the tiny weights of taps just inside distance 2 are certified as well.
//
// Colour sums in two parts. With W the sum of the weights' magnitudes and S their sum, every
// normalised weight q = fl(w / S) lies within 2^-24 |q| of w / S, so B = 255 sum |q| is at most
// 255 W / |S| (1 + 2^-24). L = 255 W 2^-29 (1 + 2^-16), with W summed (in any order) and L formed
// in single precision (their roundings stay below 2^-18), therefore gives: |w| > L implies |q| > B
// 2^-29 (a large weight, as above), and |w| > L 2^-11 implies |q| > B 2^-40. Lanes whose nonzero
// weights all pass the first test take one exact sum; when some lane has a weight between the
// two, the whole group forms the large and the small parts separately (the small ones, and the
// zeros, in the second), each exact as for the single sample; with |S| > 2^13 L the small part
// stays below 16 x 255 x 2^-13 < 1, and the byte is TruncatedByte's. Lanes with a weight at
// or below L 2^-11 are left to the single sample. The tests use the unnormalised weights, so
// they are known before the colour sums and the sums are formed once.
template <bool kVbmi>
RECTIQ_AVX512 inline unsigned SampleEightAvx512(const Raster& source, std::uint8_t* const* pixels,
                                                const float* xs, const float* ys) {
  const int width = source.Width();
  const int height = source.Height();
  const __m256 x = _mm256_loadu_ps(xs);
  const __m256 y = _mm256_loadu_ps(ys);
  const __m256i cx = _mm256_cvttps_epi32(x);
  const __m256i cy = _mm256_cvttps_epi32(y);
  const __m256i lastCx = _mm256_set1_epi32(width - 3);
  const __m256i lastCy = _mm256_set1_epi32(height - 3);
  const __m256i outside = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpgt_epi32(cx, lastCx), _mm256_cmpgt_epi32(cy, lastCy)),
      _mm256_and_si256(_mm256_cmpgt_epi32(cx, _mm256_set1_epi32(width - 5)),
                       _mm256_cmpeq_epi32(cy, lastCy)));
  const __m256 fromOne = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(1), _CMP_GE_OQ),
                                       _mm256_cmp_ps(y, _mm256_set1_ps(1), _CMP_GE_OQ));
  const unsigned interior =
      unsigned(_mm256_movemask_ps(_mm256_andnot_ps(_mm256_castsi256_ps(outside), fromOne)));
  if (interior == 0) return 0;

  const int stride = 3 * width;
  alignas(32) std::int32_t first[8];
  _mm256_store_si256(
      reinterpret_cast<__m256i*>(first),
      _mm256_add_epi32(
          _mm256_mullo_epi32(_mm256_sub_epi32(cy, _mm256_set1_epi32(1)), _mm256_set1_epi32(stride)),
          _mm256_mullo_epi32(_mm256_sub_epi32(cx, _mm256_set1_epi32(1)), _mm256_set1_epi32(3))));
  const int sampled = __builtin_ctz(interior);
  for (int p = 0; p < 8; ++p) {
    if ((interior & (1u << p)) == 0) first[p] = first[sampled];
  }

  const __m512d fx = _mm512_sub_pd(_mm512_cvtps_pd(x), _mm512_cvtepi32_pd(cx));
  const __m512d fy = _mm512_sub_pd(_mm512_cvtps_pd(y), _mm512_cvtepi32_pd(cy));
  __m512d dx2[4];
  __m512d dy2[4];
  for (int i = 0; i < 4; ++i) {
    const __m512d dx = _mm512_sub_pd(_mm512_set1_pd(i - 1), fx);
    const __m512d dy = _mm512_sub_pd(_mm512_set1_pd(i - 1), fy);
    dx2[i] = _mm512_mul_pd(dx, dx);
    dy2[i] = _mm512_mul_pd(dy, dy);
  }

  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1);
  const __m512d two = _mm512_set1_pd(2);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d innerBound = _mm512_set1_pd(0x1p-48);
  const __m512d ringBoundScale = _mm512_set1_pd(0x1p-49);
  const __m512d ringBoundFloor = _mm512_set1_pd(0x1p-58);
  const __m512d innerA = _mm512_set1_pd(1.5), innerB = _mm512_set1_pd(-2.5);
  const __m512d outerA = _mm512_set1_pd(-0.5), outerB = _mm512_set1_pd(2.5);
  const __m512d outerC = _mm512_set1_pd(-4), outerD = _mm512_set1_pd(2);
  const __m256 floatSign = _mm256_set1_ps(-0.0f);
  // Taps 2 k and 2 k + 1 share 16 lanes (tap 2 k in the lower eight) wherever the order does
  // not matter: the certificate, the magnitudes' sum and minimum, and the divisions below. The
  // weight sum alone is accumulated tap by tap.
  __mmask16 certain = 0xFFFF;
  __m512 weight[8];
  __m256 sum = _mm256_setzero_ps();
  __m512 magnitude = _mm512_setzero_ps();
  __m512 smallest = _mm512_set1_ps(HUGE_VALF);  // of the nonzero weights' magnitudes
  __m256 evenLow, evenHigh;
#pragma GCC unroll 16
  for (int t = 0; t < 16; ++t) {
    const __m512d root = _mm512_sqrt_pd(_mm512_add_pd(dx2[t % 4], dy2[t / 4]));
    const __m512d xk = RoundedToFloatAvx512(root);
    const bool ring = t % 4 == 0 || t % 4 == 3 || t / 4 == 0 || t / 4 == 3;
    __m512d w;
    __m512d bound;
    if (ring) {
      // From distance 2 on, 2 - x is 0 and so is the weight.
      const __m512d xr = _mm512_min_pd(xk, two);
      const __m512d u = _mm512_sub_pd(two, xr);
      w = _mm512_mul_pd(_mm512_mul_pd(u, u), _mm512_fnmadd_pd(half, xr, half));
      bound = _mm512_maskz_fmadd_pd(_mm512_cmp_pd_mask(w, zero, _CMP_NEQ_UQ), _mm512_abs_pd(w),
                                    ringBoundScale, ringBoundFloor);
    } else {
      const __mmask8 innerLobe = _mm512_cmp_pd_mask(xk, one, _CMP_LE_OQ);
      w = _mm512_fmadd_pd(
          _mm512_fmadd_pd(_mm512_fmadd_pd(_mm512_mask_blend_pd(innerLobe, outerA, innerA), xk,
                                          _mm512_mask_blend_pd(innerLobe, outerB, innerB)),
                          xk, _mm512_maskz_mov_pd(__mmask8(~innerLobe), outerC)),
          xk, _mm512_mask_blend_pd(innerLobe, outerD, one));
      bound = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(w, zero, _CMP_NEQ_UQ), innerBound);
    }
    // A weight of exactly 0 (distance 1, or 2 and more) is exact in both, and takes the bound 0:
    // elsewhere the kernel is at least 2^-47 from 0 (x is a float), far beyond its error.
    const __m256 low = _mm512_cvtpd_ps(_mm512_sub_pd(w, bound));
    const __m256 high = _mm512_cvtpd_ps(_mm512_add_pd(w, bound));
    sum = _mm256_add_ps(sum, low);
    if (t % 2 == 0) {
      evenLow = low;
      evenHigh = high;
      continue;
    }
    const __m512 lows = _mm512_insertf32x8(_mm512_castps256_ps512(evenLow), low, 1);
    const __m512 highs = _mm512_insertf32x8(_mm512_castps256_ps512(evenHigh), high, 1);
    certain &= _mm512_cmp_ps_mask(lows, highs, _CMP_EQ_OQ);
    weight[t / 2] = lows;
    const __m512 m = _mm512_abs_ps(lows);
    magnitude = _mm512_add_ps(magnitude, m);
    smallest = _mm512_mask_min_ps(smallest, _mm512_cmp_ps_mask(m, _mm512_setzero_ps(), _CMP_GT_OQ),
                                  smallest, m);
  }
  const __m256 magnitudes =
      _mm256_add_ps(_mm512_castps512_ps256(magnitude), _mm512_extractf32x8_ps(magnitude, 1));
  const __m256 smallestOfAll =
      _mm256_min_ps(_mm512_castps512_ps256(smallest), _mm512_extractf32x8_ps(smallest, 1));
  const __m256 large = _mm256_mul_ps(magnitudes, _mm256_set1_ps(255 * 0x1p-29f * (1 + 0x1p-16f)));
  const __mmask8 bounded = _mm256_cmp_ps_mask(
      _mm256_andnot_ps(floatSign, sum), _mm256_mul_ps(large, _mm256_set1_ps(0x1p13f)), _CMP_GT_OQ);
  const __mmask8 onePart = _mm256_cmp_ps_mask(smallestOfAll, large, _CMP_GT_OQ);
  const __mmask8 twoParts =
      _mm256_cmp_ps_mask(smallestOfAll, _mm256_mul_ps(large, _mm256_set1_ps(0x1p-11f)), _CMP_GT_OQ);
  const unsigned done = interior & (certain & (certain >> 8)) & bounded & twoParts;
  if (done == 0) return 0;

  const std::uint8_t* data = source.Row(0);
  __m512d blue = zero, green = zero, red = zero;
  __m512i tapBytes[6];
  // Two taps per division: a 512-bit division costs about as much as a 256-bit one.
  const __m512 divisor = _mm512_insertf32x8(_mm512_castps256_ps512(sum), sum, 1);
  const __m512 largeTwice = _mm512_insertf32x8(_mm512_castps256_ps512(large), large, 1);
  __m256i b, g, r;  // the bytes, one lane per pixel
  if ((done & ~onePart) == 0) {
#pragma GCC unroll 16
    for (int t = 0; t < 16; ++t) {
      if (t % 4 == 0) TapRowAvx512<kVbmi>(data + (t / 4) * stride, first, tapBytes);
      const __m512 pair = _mm512_div_ps(weight[t / 2], divisor);
      const __m512d w = _mm512_cvtps_pd(t % 2 == 0 ? _mm512_castps512_ps256(pair)
                                                   : _mm512_extractf32x8_ps(pair, 1));
      const int byte = 3 * (t % 4);
      // byte x weight is exact (32 bits), so fusing it with the exact sum changes nothing.
      blue = _mm512_fmadd_pd(TapColourAvx512<kVbmi>(tapBytes, byte), w, blue);
      green = _mm512_fmadd_pd(TapColourAvx512<kVbmi>(tapBytes, byte + 1), w, green);
      red = _mm512_fmadd_pd(TapColourAvx512<kVbmi>(tapBytes, byte + 2), w, red);
    }
    const auto truncated = [](__m512d v) RECTIQ_AVX512 {
      const __m512d clamped = _mm512_min_pd(
          _mm512_max_pd(_mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                        _mm512_setzero_pd()),
          _mm512_set1_pd(255));
      return _mm512_cvttpd_epi32(clamped);
    };
    b = truncated(blue);
    g = truncated(green);
    r = truncated(red);
  } else {
    __m512d blueSmall = zero, greenSmall = zero, redSmall = zero;
#pragma GCC unroll 16
    for (int t = 0; t < 16; ++t) {
      if (t % 4 == 0) TapRowAvx512<kVbmi>(data + (t / 4) * stride, first, tapBytes);
      const __m512 pair = _mm512_div_ps(weight[t / 2], divisor);
      const __m512d w = _mm512_cvtps_pd(t % 2 == 0 ? _mm512_castps512_ps256(pair)
                                                   : _mm512_extractf32x8_ps(pair, 1));
      const __mmask16 largePair =
          _mm512_cmp_ps_mask(_mm512_abs_ps(weight[t / 2]), largeTwice, _CMP_GT_OQ);
      const __mmask8 isLarge = __mmask8(t % 2 == 0 ? largePair : largePair >> 8);
      const __mmask8 isSmall = __mmask8(~isLarge);
      const int byte = 3 * (t % 4);
      const __m512d vb = TapColourAvx512<kVbmi>(tapBytes, byte);
      const __m512d vg = TapColourAvx512<kVbmi>(tapBytes, byte + 1);
      const __m512d vr = TapColourAvx512<kVbmi>(tapBytes, byte + 2);
      blue = _mm512_mask3_fmadd_pd(vb, w, blue, isLarge);
      green = _mm512_mask3_fmadd_pd(vg, w, green, isLarge);
      red = _mm512_mask3_fmadd_pd(vr, w, red, isLarge);
      blueSmall = _mm512_mask3_fmadd_pd(vb, w, blueSmall, isSmall);
      greenSmall = _mm512_mask3_fmadd_pd(vg, w, greenSmall, isSmall);
      redSmall = _mm512_mask3_fmadd_pd(vr, w, redSmall, isSmall);
    }
    // TruncatedByte per lane: the small part (below 1) carries the large part's integer part
    // up or down by one where it crosses an integer.
    const auto truncated = [](__m512d large, __m512d small) RECTIQ_AVX512 {
      const __m512d whole = _mm512_roundscale_pd(large, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
      const __m512d fraction = _mm512_sub_pd(large, whole);
      const __m512d unit = _mm512_set1_pd(1);
      const __mmask8 up = _mm512_cmp_pd_mask(small, _mm512_sub_pd(unit, fraction), _CMP_GE_OQ);
      const __mmask8 down =
          _mm512_cmp_pd_mask(small, _mm512_sub_pd(_mm512_setzero_pd(), fraction), _CMP_LT_OQ);
      __m512d v = _mm512_mask_add_pd(whole, up, whole, unit);
      v = _mm512_mask_sub_pd(v, down, v, unit);
      const __m512d clamped =
          _mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255));
      return _mm512_cvttpd_epi32(clamped);
    };
    b = truncated(blue, blueSmall);
    g = truncated(green, greenSmall);
    r = truncated(red, redSmall);
  }
  // Blue, green, red in the low three bytes of each lane's dword.
  const __m256i bgr =
      _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
  if (done == 0xFF && ContiguousPixels(pixels)) {
    // The usual case: eight neighbours in one output row, whose 24 bytes go out in two stores
    // rather than 24 (stored byte by byte, with their loads, they took about 7 % of the warp).
    const __m256i packed = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(
            bgr, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                  4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)),
        _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels[0]), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels[0] + 16),
                     _mm256_extracti128_si256(packed, 1));
    return done;
  }
  alignas(32) std::uint32_t values[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), bgr);
  StoreLanePixels(values, 8, done, pixels);
  return done;
}

template <bool kVbmi>
RECTIQ_AVX512 int SampleManyAvx512(const Raster& source, const float* xs, const float* ys,
                                   std::uint8_t* const* pixels, int n, int* left) {
  int leftCount = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const unsigned done = SampleEightAvx512<kVbmi>(source, pixels + i, xs + i, ys + i);
    for (unsigned rest = ~done & 0xFF; rest != 0; rest &= rest - 1) {
      left[leftCount++] = i + __builtin_ctz(rest);
    }
  }
  for (; i < n; i += 8) {
    const int lanes = std::min(8, n - i);
    alignas(32) float eightX[8];
    alignas(32) float eightY[8];
    std::uint8_t* eightPixels[8];
    for (int p = 0; p < 8; ++p) {  // unused lanes repeat the first and write the same bytes
      const int q = i + (p < lanes ? p : 0);
      eightX[p] = xs[q];
      eightY[p] = ys[q];
      eightPixels[p] = pixels[q];
    }
    const unsigned done = SampleEightAvx512<kVbmi>(source, eightPixels, eightX, eightY);
    for (int p = 0; p < lanes; ++p) {
      if ((done & (1u << p)) == 0) left[leftCount++] = i + p;
    }
  }
  return leftCount;
}

int SampleManyBaseline(const Raster&, const float*, const float*, std::uint8_t* const*, int n,
                       int* left) {
  for (int i = 0; i < n; ++i) left[i] = i;
  return n;
}

bool SampleCertifiedBaseline(const std::uint8_t* const* rows, int width, int height,
                             std::uint8_t* pixel, float xs, float ys) {
  return SampleCertified<false>(rows, width, height, pixel, xs, ys);
}

__attribute__((target("avx2"))) bool SampleCertifiedAvx2(const std::uint8_t* const* rows, int width,
                                                         int height, std::uint8_t* pixel, float xs,
                                                         float ys) {
  return SampleCertified<true>(rows, width, height, pixel, xs, ys);
}

}  // namespace

bool BicubicSampleCertified(const std::uint8_t* const* rows, int width, int height,
                            std::uint8_t* pixel, float xs, float ys) {
  return CurrentWarpSimd() >= WarpSimd::kAvx2
             ? SampleCertifiedAvx2(rows, width, height, pixel, xs, ys)
             : SampleCertifiedBaseline(rows, width, height, pixel, xs, ys);
}

int BicubicSampleManyCertified(const Raster& source, const float* xs, const float* ys,
                               std::uint8_t* const* pixels, int n, int* left) {
  switch (CurrentWarpSimd()) {
    case WarpSimd::kAvx512Vbmi:
      return SampleManyAvx512<true>(source, xs, ys, pixels, n, left);
    case WarpSimd::kAvx512:
      return SampleManyAvx512<false>(source, xs, ys, pixels, n, left);
    case WarpSimd::kAvx2:
      return SampleManyAvx2(source, xs, ys, pixels, n, left);
    case WarpSimd::kBaseline:
      break;
  }
  return SampleManyBaseline(source, xs, ys, pixels, n, left);
}

}  // namespace rectiq::engine
