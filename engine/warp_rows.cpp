#include "engine/warp_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/avx512_intrinsics.h"
#include "engine/bicubic_sampler.h"
#include "engine/errors.h"
#include "engine/float_rounding.h"
#include "engine/row_positions_avx2.h"
#include "engine/warp_simd.h"

namespace rectiq::engine {

// The certified mapping. Per row, the source positions are evaluated in double:
// q = g col + (h row + 1), t = (a col + (b row + c)) / q, s likewise, with the coefficients
// rounded to double and the division done as one reciprocal and two products. Against the exact
// quotient X = N / Q of the extended coefficients, with u = 2^-53, Nabs = |a col| + |b row| + |c|
// and Qabs = |g col| + |h row| + 1:
//   numerator and denominator are each within 5.01 u Nabs (resp. Qabs) of N and Q (coefficient
//   rounding, two products, two sums); where Qabs / |q| <= 2^40 this puts n / q within
//   10.1 u (Nabs + |X| Qabs) / |q| of X; the reciprocal and product add 2.01 u |t|; the extended
//   definition, with v = 2^-64 in place of u and one more rounding of the quotient, stays within
//   1 u of the same. Together: |t - x_ext| < 14 u (Nabs + |X| Qabs) / |q| < 2^-49 (...).
// Along a row Nabs and Qabs grow with col, |Q| is smallest at an end (it is linear and keeps its
// sign, which the row checks) and |X| is largest at an end (a projective map is monotone where
// Q keeps its sign), so one bound E serves the whole row. It is taken as 2^-48 (Nabs + X Qabs)
// / |q| at the row's worst ends, with |X| bounded by 1.01 |t| + 2^-40 Nabs / |q|: twice what
// the analysis needs, which covers the rounding of the bound's own computation.
//
// Nearest: the pixel depends only on the sign of the float position, whether it exceeds the
// last column or row, and its integer part. Where t is further than E + (|k| + 1) 2^-22 from
// the nearest integer k, x_ext and its float lie strictly between the same two integers (a
// float rounding moves a value below 2^20 by less than (|k| + 2) 2^-24), which fixes all three;
// where t is beyond the raster by more than half a pixel plus E, the pixel is black.
// Bicubic: the float itself matters; where t is further than E from every midpoint between
// floats, x_ext rounds to the same float as t.
// Everything else (rows through a pole of the map or with a large bound, positions near a
// decision) is computed by the definition, pixel by pixel.

namespace {

constexpr int kChunk = 64;
// Tiles of a band: the source lines under one output row come back in the rows below it a few
// columns away, and within a tile they are still cached.
constexpr int kTileRows = 64;
constexpr int kTileCols = 128;
// The fused nearest pass (AVX2) is quick enough that a tile's start costs: with 256 columns a
// tile's source lines (some 80 of 700 bytes under the bench's trapezoid) still fit in a 512 KiB
// L2, and on a Zen 3 it took 12 % less time than with 128 (with 512 or whole rows, more).
constexpr int kNearestTileCols = 256;
constexpr double kMapBoundScale = 0x1p-48;
constexpr double kMaxPosition = 0x1p60;      // floats overflow only far beyond
constexpr double kMaxMapBound = 0x1p-10;     // keeps a bounded position within a pixel's reach
constexpr double kMaxPoleRatio = 0x1p40;     // Qabs / |q|
constexpr double kRoundingMagic = 0x1.8p52;  // (t + m) - m rounds |t| < 2^51 to an integer
constexpr double kMaxExactSum = 0x1p30;

// An affine map (g = h = 0, so q = 1) whose coefficients are multiples of 2^-20: where the
// numerators' terms stay below 2^30 in magnitude, every product, sum and quotient is a multiple
// of 2^-20 below 2^31, exact in double and in extended precision alike. Such rows (the identity,
// scalings by powers of two, shifts) get the bound 0, and positions exactly on integers, which
// the bound would otherwise leave undecided, are decided too.
bool IsExactAffine(const MapCoefficients& k) {
  if (k.g != 0 || k.h != 0) return false;
  for (Extended v : {k.a, k.b, k.c, k.d, k.e, k.f}) {
    const Extended scaled = v * 0x1p20L;
    if (!(std::fabs(v) < Extended(kMaxExactSum) && std::trunc(scaled) == scaled)) return false;
  }
  return true;
}

// One row's mapping in double, for the position kernels below.
using RowTerms = RowPositionTerms;

// For columns c0 .. c0 + n - 1: state 0 (black), 1 (source pixel srcX, srcY) or 2 (the
// definition decides).
void NearestPositions(const RowTerms& m, int c0, int n, std::int32_t* state, std::int32_t* srcX,
                      std::int32_t* srcY) {
  const double loX = -0.5 - m.boundX, hiX = m.lastX + 0.5 + m.boundX;
  const double loY = -0.5 - m.boundY, hiY = m.lastY + 0.5 + m.boundY;
  for (int i = 0; i < n; ++i) {
    const double col = c0 + i;
    const double inv = 1 / (m.g * col + m.q);
    const double t = (m.a * col + m.x) * inv;
    const double s = (m.d * col + m.y) * inv;
    const double kx = (t + kRoundingMagic) - kRoundingMagic;
    const double ky = (s + kRoundingMagic) - kRoundingMagic;
    const bool farX = t < loX || t > hiX;
    const bool farY = s < loY || s > hiY;
    const bool okX = farX || std::fabs(t - kx) > m.boundX + (std::fabs(kx) + 1) * 0x1p-22 ||
                     (m.boundX == 0 && t == kx);
    const bool okY = farY || std::fabs(s - ky) > m.boundY + (std::fabs(ky) + 1) * 0x1p-22 ||
                     (m.boundY == 0 && s == ky);
    const bool outside = t < 0 || t > m.lastX || s < 0 || s > m.lastY;
    srcX[i] = static_cast<std::int32_t>(std::min(std::max(t, 0.0), m.lastX));
    srcY[i] = static_cast<std::int32_t>(std::min(std::max(s, 0.0), m.lastY));
    state[i] = okX && okY ? (outside ? 0 : 1) : 2;
  }
}

// Per lane: whether t is far outside [lo, hi] or certainly away from the nearest integer.
__attribute__((target("avx2"))) inline __m256d CertainAvx2(__m256d t, __m256d lo, __m256d hi,
                                                           __m256d bound) {
  const __m256d magic = _mm256_set1_pd(kRoundingMagic);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d k = _mm256_sub_pd(_mm256_add_pd(t, magic), magic);
  const __m256d far =
      _mm256_or_pd(_mm256_cmp_pd(t, lo, _CMP_LT_OQ), _mm256_cmp_pd(t, hi, _CMP_GT_OQ));
  const __m256d need = _mm256_add_pd(
      bound, _mm256_mul_pd(_mm256_add_pd(_mm256_andnot_pd(signBit, k), _mm256_set1_pd(1)),
                           _mm256_set1_pd(0x1p-22)));
  const __m256d exactInteger = _mm256_and_pd(_mm256_cmp_pd(bound, _mm256_setzero_pd(), _CMP_EQ_OQ),
                                             _mm256_cmp_pd(t, k, _CMP_EQ_OQ));
  return _mm256_or_pd(
      _mm256_or_pd(far, exactInteger),
      _mm256_cmp_pd(_mm256_andnot_pd(signBit, _mm256_sub_pd(t, k)), need, _CMP_GT_OQ));
}

// The same four columns at a time; each lane computes what NearestPositions computes.
__attribute__((target("avx2"))) void NearestPositionsAvx2(const RowTerms& m, int c0, int n,
                                                          std::int32_t* state, std::int32_t* srcX,
                                                          std::int32_t* srcY) {
  const __m256d g = _mm256_set1_pd(m.g), a = _mm256_set1_pd(m.a), d = _mm256_set1_pd(m.d);
  const __m256d q = _mm256_set1_pd(m.q), x = _mm256_set1_pd(m.x), y = _mm256_set1_pd(m.y);
  const __m256d boundX = _mm256_set1_pd(m.boundX), boundY = _mm256_set1_pd(m.boundY);
  const __m256d lastX = _mm256_set1_pd(m.lastX), lastY = _mm256_set1_pd(m.lastY);
  const __m256d loX = _mm256_set1_pd(-0.5 - m.boundX);
  const __m256d hiX = _mm256_set1_pd(m.lastX + 0.5 + m.boundX);
  const __m256d loY = _mm256_set1_pd(-0.5 - m.boundY);
  const __m256d hiY = _mm256_set1_pd(m.lastY + 0.5 + m.boundY);
  const __m256d one = _mm256_set1_pd(1), zero = _mm256_setzero_pd();
  const __m256d step = _mm256_set_pd(3, 2, 1, 0);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d col = _mm256_add_pd(_mm256_set1_pd(double(c0 + i)), step);
    const __m256d inv = _mm256_div_pd(one, _mm256_add_pd(_mm256_mul_pd(g, col), q));
    const __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(a, col), x), inv);
    const __m256d s = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(d, col), y), inv);
    const __m256d ok =
        _mm256_and_pd(CertainAvx2(t, loX, hiX, boundX), CertainAvx2(s, loY, hiY, boundY));
    const __m256d outside = _mm256_or_pd(
        _mm256_or_pd(_mm256_cmp_pd(t, zero, _CMP_LT_OQ), _mm256_cmp_pd(t, lastX, _CMP_GT_OQ)),
        _mm256_or_pd(_mm256_cmp_pd(s, zero, _CMP_LT_OQ), _mm256_cmp_pd(s, lastY, _CMP_GT_OQ)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcX + i),
                     _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(t, zero), lastX)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcY + i),
                     _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(s, zero), lastY)));
    // state = ok ? (outside ? 0 : 1) : 2
    const __m256d st =
        _mm256_blendv_pd(_mm256_set1_pd(2), _mm256_blendv_pd(one, zero, outside), ok);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + i), _mm256_cvttpd_epi32(st));
  }
  if (i < n) NearestPositions(m, c0 + i, n - i, state + i, srcX + i, srcY + i);
}

// For columns c0 .. c0 + n - 1: the float positions, and state 1 where they are certain, 2
// where the definition decides. Returns whether any is uncertain.
bool BicubicPositions(const RowTerms& m, int c0, int n, float* xs, float* ys, std::int32_t* state) {
  bool anyUncertain = false;
  for (int i = 0; i < n; ++i) {
    const double col = c0 + i;
    const double inv = 1 / (m.g * col + m.q);
    const double t = (m.a * col + m.x) * inv;
    const double s = (m.d * col + m.y) * inv;
    const float ft = static_cast<float>(t);
    const float fs = static_cast<float>(s);
    const bool ok = CertainlyRoundsTo(t, ft, m.boundX) && CertainlyRoundsTo(s, fs, m.boundY);
    xs[i] = ft;
    ys[i] = fs;
    state[i] = ok ? 1 : 2;
    anyUncertain |= !ok;
  }
  return anyUncertain;
}

// The same four columns at a time, each lane certified by RoundsToSameFloatAvx2: the same
// floats as BicubicPositions, and state 1 only where they are the definition's (a lane may be
// certified here and not there or the other way round: a position not certified is the
// definition's all the same).
__attribute__((target("avx2"))) bool BicubicPositionsAvx2(const RowTerms& m, int c0, int n,
                                                          float* xs, float* ys,
                                                          std::int32_t* state) {
  const RowPositionsAvx2 lanes = RowPositionsInLanes(m);
  __m128 ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 ft, fs;
    const __m128 certain = FourPositionsAvx2(lanes, c0 + i, ft, fs);
    ok = _mm_and_ps(ok, certain);
    _mm_storeu_ps(xs + i, ft);
    _mm_storeu_ps(ys + i, fs);
    // state = certain ? 1 : 2, the mask being -1 or 0
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + i),
                     _mm_add_epi32(_mm_set1_epi32(2), _mm_castps_si128(certain)));
  }
  const bool rest = i < n && BicubicPositions(m, c0 + i, n - i, xs + i, ys + i, state + i);
  return _mm_movemask_ps(ok) != 0xF || rest;
}

// The same, eight columns at a time with AVX-512; each lane computes what the scalar kernels
// compute.
RECTIQ_AVX512 inline __mmask8 CertainAvx512(__m512d t, __m512d lo, __m512d hi, __m512d bound) {
  const __m512d magic = _mm512_set1_pd(kRoundingMagic);
  const __m512d k = _mm512_sub_pd(_mm512_add_pd(t, magic), magic);
  const __mmask8 far =
      _mm512_cmp_pd_mask(t, lo, _CMP_LT_OQ) | _mm512_cmp_pd_mask(t, hi, _CMP_GT_OQ);
  const __m512d need = _mm512_add_pd(
      bound,
      _mm512_mul_pd(_mm512_add_pd(_mm512_abs_pd(k), _mm512_set1_pd(1)), _mm512_set1_pd(0x1p-22)));
  const __mmask8 exactInteger = _mm512_cmp_pd_mask(bound, _mm512_setzero_pd(), _CMP_EQ_OQ) &
                                _mm512_cmp_pd_mask(t, k, _CMP_EQ_OQ);
  return far | exactInteger |
         _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(t, k)), need, _CMP_GT_OQ);
}

RECTIQ_AVX512 void NearestPositionsAvx512(const RowTerms& m, int c0, int n, std::int32_t* state,
                                          std::int32_t* srcX, std::int32_t* srcY) {
  const __m512d g = _mm512_set1_pd(m.g), a = _mm512_set1_pd(m.a), d = _mm512_set1_pd(m.d);
  const __m512d q = _mm512_set1_pd(m.q), x = _mm512_set1_pd(m.x), y = _mm512_set1_pd(m.y);
  const __m512d boundX = _mm512_set1_pd(m.boundX), boundY = _mm512_set1_pd(m.boundY);
  const __m512d lastX = _mm512_set1_pd(m.lastX), lastY = _mm512_set1_pd(m.lastY);
  const __m512d loX = _mm512_set1_pd(-0.5 - m.boundX);
  const __m512d hiX = _mm512_set1_pd(m.lastX + 0.5 + m.boundX);
  const __m512d loY = _mm512_set1_pd(-0.5 - m.boundY);
  const __m512d hiY = _mm512_set1_pd(m.lastY + 0.5 + m.boundY);
  const __m512d one = _mm512_set1_pd(1), zero = _mm512_setzero_pd();
  const __m512d step = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d col = _mm512_add_pd(_mm512_set1_pd(double(c0 + i)), step);
    const __m512d inv = _mm512_div_pd(one, _mm512_add_pd(_mm512_mul_pd(g, col), q));
    const __m512d t = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(a, col), x), inv);
    const __m512d s = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(d, col), y), inv);
    const __mmask8 ok = CertainAvx512(t, loX, hiX, boundX) & CertainAvx512(s, loY, hiY, boundY);
    const __mmask8 outside =
        _mm512_cmp_pd_mask(t, zero, _CMP_LT_OQ) | _mm512_cmp_pd_mask(t, lastX, _CMP_GT_OQ) |
        _mm512_cmp_pd_mask(s, zero, _CMP_LT_OQ) | _mm512_cmp_pd_mask(s, lastY, _CMP_GT_OQ);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(srcX + i),
                        _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(t, zero), lastX)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(srcY + i),
                        _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(s, zero), lastY)));
    // state = ok ? (outside ? 0 : 1) : 2
    const __m256i inside =
        _mm256_mask_mov_epi32(_mm256_set1_epi32(1), outside, _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + i),
                        _mm256_mask_mov_epi32(_mm256_set1_epi32(2), ok, inside));
  }
  if (i < n) NearestPositions(m, c0 + i, n - i, state + i, srcX + i, srcY + i);
}

// CertainlyRoundsTo per lane, f = float(v).
RECTIQ_AVX512 inline __mmask8 CertainlyRoundsToAvx512(__m512d v, __m256 f, __m512d bound) {
  const __m512d fd = _mm512_cvtps_pd(f);
  const __m256i bits = _mm256_castps_si256(f);
  const __m512d power =
      _mm512_cvtps_pd(_mm256_castsi256_ps(_mm256_and_si256(bits, _mm256_set1_epi32(0x7F800000))));
  const __m512d halfUlp = _mm512_mul_pd(power, _mm512_set1_pd(0x1p-24));
  const __mmask8 atPower = _mm256_cmpeq_epi32_mask(
      _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_setzero_si256());
  const __m512d halfGap = _mm512_mask_mul_pd(halfUlp, atPower, halfUlp, _mm512_set1_pd(0.5));
  const __m512d distance = _mm512_abs_pd(_mm512_sub_pd(v, fd));
  return _mm512_cmp_pd_mask(_mm512_add_pd(distance, bound), halfGap, _CMP_LT_OQ) &
         _mm512_cmp_pd_mask(_mm512_abs_pd(fd), _mm512_set1_pd(0x1p-100), _CMP_GE_OQ);
}

RECTIQ_AVX512 bool BicubicPositionsAvx512(const RowTerms& m, int c0, int n, float* xs, float* ys,
                                          std::int32_t* state) {
  const __m512d g = _mm512_set1_pd(m.g), a = _mm512_set1_pd(m.a), d = _mm512_set1_pd(m.d);
  const __m512d q = _mm512_set1_pd(m.q), x = _mm512_set1_pd(m.x), y = _mm512_set1_pd(m.y);
  const __m512d boundX = _mm512_set1_pd(m.boundX), boundY = _mm512_set1_pd(m.boundY);
  const __m512d step = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0);
  unsigned uncertain = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d col = _mm512_add_pd(_mm512_set1_pd(double(c0 + i)), step);
    const __m512d inv = _mm512_div_pd(_mm512_set1_pd(1), _mm512_add_pd(_mm512_mul_pd(g, col), q));
    const __m512d t = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(a, col), x), inv);
    const __m512d s = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(d, col), y), inv);
    const __m256 ft = _mm512_cvtpd_ps(t);
    const __m256 fs = _mm512_cvtpd_ps(s);
    const __mmask8 ok =
        CertainlyRoundsToAvx512(t, ft, boundX) & CertainlyRoundsToAvx512(s, fs, boundY);
    _mm256_storeu_ps(xs + i, ft);
    _mm256_storeu_ps(ys + i, fs);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state + i),
                        _mm256_mask_mov_epi32(_mm256_set1_epi32(2), ok, _mm256_set1_epi32(1)));
    uncertain |= ~unsigned(ok) & 0xFF;
  }
  const bool rest = i < n && BicubicPositions(m, c0 + i, n - i, xs + i, ys + i, state + i);
  return uncertain != 0 || rest;
}

// Eight pixels from the byte offsets at[] of the source to out, one after the other: each
// copied as one dword load and store, every store's fourth byte overwritten by the next pixel's
// and the last pixel copied in its three bytes. Every dword must lie within the source.
inline void CopyEightPixels(const std::uint8_t* source, const std::int32_t* at, std::uint8_t* out) {
  for (int p = 0; p < 7; ++p) {
    std::uint32_t bgr;
    std::memcpy(&bgr, source + at[p], 4);
    std::memcpy(out + 3 * p, &bgr, 4);
  }
  std::memcpy(out + 21, source + at[7], 3);
}

// The nearest pixels of eight columns where all eight are certain and inside (state 1), by
// CopyEightPixels, instead of a test and three byte loads and stores per pixel; a gather of the
// eight dwords was slower than the eight loads. Returns false, writing nothing, for a group it
// leaves to the pixel-by-pixel loop: another state, or a source pixel whose dword would reach
// past the raster's last byte.
__attribute__((target("avx2"))) inline bool CopyEightNearestAvx2(
    const std::int32_t* state, const std::int32_t* srcX, const std::int32_t* srcY,
    const std::uint8_t* source, int stride, int lastDword, std::uint8_t* out) {
  const __m256i inside = _mm256_cmpeq_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state)), _mm256_set1_epi32(1));
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcX));
  const __m256i offset = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcY)),
                         _mm256_set1_epi32(stride)),
      _mm256_add_epi32(x, _mm256_add_epi32(x, x)));
  const __m256i safe =
      _mm256_andnot_si256(_mm256_cmpgt_epi32(offset, _mm256_set1_epi32(lastDword)), inside);
  if (_mm256_movemask_ps(_mm256_castsi256_ps(safe)) != 0xFF) return false;
  alignas(32) std::int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
  CopyEightPixels(source, at, out);
  return true;
}

// A row's terms in vectors, for NearestFourAvx2; needX and needY are NearestNeedsFor's.
struct NearestTermsAvx2 {
  __m256d g, a, d, q, x, y, needX, needY, lastX, lastY;
  __m128i stride;
};

// For the columns c0 .. c0 + n - 1 of a row: distances from the nearest integer (x, then y)
// that certify every position in [0, last] among them. The lane's own test wants more than
// bound + (|k| + 1) 2^-22; here |k| is bounded once for all: x_ext is monotone along the row
// and each t within bound / 2 of it (an exact row's t is x_ext), so every t lies below the
// larger end's plus bound < 2^-10, and its k below that plus 1/2 (and, inside, not above
// last). As each rounding is monotone, a distance beyond this need is beyond the lane's own:
// the lanes certified are among those NearestPositions certifies. Over a tile's 256 columns
// the need grows by some 2^-14 of a pixel, which turns next to no certain group over to the
// pixel-by-pixel loop.
struct NearestNeeds {
  double x, y;
};

NearestNeeds NearestNeedsFor(const RowTerms& m, int c0, int n) {
  const double first = c0, end = c0 + n - 1;
  const double invFirst = 1 / (m.g * first + m.q);
  const double invEnd = 1 / (m.g * end + m.q);
  const auto need = [&](double a, double x, double bound, double last) {
    const double tFirst = (a * first + x) * invFirst;
    const double tEnd = (a * end + x) * invEnd;
    const double kMax = std::min(std::max(std::fabs(tFirst), std::fabs(tEnd)) + 1, last);
    return bound + (kMax + 1) * 0x1p-22;
  };
  return {need(m.a, m.x, m.boundX, m.lastX), need(m.d, m.y, m.boundY, m.lastY)};
}

// Four columns of a row with bounds above 0 (or exactRow): the byte offsets of their source
// pixels, and whether all four are certain and inside. Each lane maps as NearestPositionsAvx2
// maps; what it certifies is narrower, since only a group that is all certain and inside is
// copied here:
// - no "far" test, as a far position is outside;
// - inside is 0 <= t < last: a position on last (or on 0) is an integer, which a bound above 0
//   never certifies; so no certain pixel is the raster's last, and every dword stays within
//   it. A sign bit set (-0.0 included) counts as outside: such a group goes to the
//   pixel-by-pixel loop, which decides it as before;
// - the nearest integer by one rounding instruction, which rounds as t + 1.5 2^52 - 1.5 2^52
//   does (to nearest, ties to even) for every |t| below 2^51, and so for every inside one.
// exactRow: a row of an exact affine map (bounds of 0), where, as in NearestPositions, a
// position exactly on an integer is certain too; a position on last then fails the test
// below last, so that again no dword reaches past the raster.
template <bool exactRow>
__attribute__((target("avx2"))) inline bool NearestFourAvx2(const NearestTermsAvx2& m, __m256d col,
                                                            __m128i& offset) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1), _mm256_add_pd(_mm256_mul_pd(m.g, col), m.q));
  const __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(m.a, col), m.x), inv);
  const __m256d s = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(m.d, col), m.y), inv);
  const __m256d kx = _mm256_round_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d ky = _mm256_round_pd(s, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m256d certainX =
      _mm256_cmp_pd(_mm256_andnot_pd(signBit, _mm256_sub_pd(t, kx)), m.needX, _CMP_GT_OQ);
  __m256d certainY =
      _mm256_cmp_pd(_mm256_andnot_pd(signBit, _mm256_sub_pd(s, ky)), m.needY, _CMP_GT_OQ);
  if (exactRow) {
    certainX = _mm256_or_pd(certainX, _mm256_cmp_pd(t, kx, _CMP_EQ_OQ));
    certainY = _mm256_or_pd(certainY, _mm256_cmp_pd(s, ky, _CMP_EQ_OQ));
  }
  const __m256d certain = _mm256_and_pd(certainX, certainY);
  const __m256d belowLast =
      _mm256_and_pd(_mm256_cmp_pd(t, m.lastX, _CMP_LT_OQ), _mm256_cmp_pd(s, m.lastY, _CMP_LT_OQ));
  // Sign bits only: certain, below last, and neither t nor s negative.
  const __m256d good = _mm256_andnot_pd(_mm256_or_pd(t, s), _mm256_and_pd(certain, belowLast));
  const __m128i xs = _mm256_cvttpd_epi32(t);
  offset = _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(s), m.stride),
                         _mm_add_epi32(xs, _mm_add_epi32(xs, xs)));
  return _mm256_movemask_pd(good) == 0xF;
}

// Positions and copy in one pass, for the AVX2 route and rows with bounds above 0 (or both 0,
// exactRow): each group of eight columns is mapped and certified in registers, and where all
// eight pixels are certain and inside it is copied at once by CopyEightPixels, so
// that neither the positions nor their states go through memory. With four lanes the position
// arithmetic, not the source, is what nearest waits on: a warp that computed the positions and
// wrote nothing took 70 % of the time of the whole warp, and the arrays and their second pass a
// quarter of it. Copies groups from column c0 + i on while they are certain and inside; returns
// where it stopped: the first group it leaves to the caller, or the last whole group's end.
template <bool exactRow>
__attribute__((target("avx2"))) int CopyNearestGroupsAvx2(const RowTerms& r, int c0, int i, int n,
                                                          double needX, double needY,
                                                          const std::uint8_t* source, int stride,
                                                          std::uint8_t* out) {
  NearestTermsAvx2 m;
  m.g = _mm256_set1_pd(r.g);
  m.a = _mm256_set1_pd(r.a);
  m.d = _mm256_set1_pd(r.d);
  m.q = _mm256_set1_pd(r.q);
  m.x = _mm256_set1_pd(r.x);
  m.y = _mm256_set1_pd(r.y);
  m.needX = _mm256_set1_pd(needX);
  m.needY = _mm256_set1_pd(needY);
  m.lastX = _mm256_set1_pd(r.lastX);
  m.lastY = _mm256_set1_pd(r.lastY);
  m.stride = _mm_set1_epi32(stride);
  const __m256d four = _mm256_set1_pd(4);
  __m256d col = _mm256_add_pd(_mm256_set1_pd(double(c0 + i)), _mm256_set_pd(3, 2, 1, 0));
  for (; i + 8 <= n; i += 8) {
    __m128i low, high;
    const bool lowGood = NearestFourAvx2<exactRow>(m, col, low);
    col = _mm256_add_pd(col, four);
    const bool highGood = NearestFourAvx2<exactRow>(m, col, high);
    col = _mm256_add_pd(col, four);
    if (!(lowGood && highGood)) break;
    alignas(16) std::int32_t at[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(at + 4), high);
    CopyEightPixels(source, at, out + 3 * std::size_t(c0 + i));
  }
  return i;
}

bool BicubicPositionsFor(const RowTerms& m, int c0, int n, float* xs, float* ys,
                         std::int32_t* state) {
  switch (CurrentWarpSimd()) {
    case WarpSimd::kAvx512:
    case WarpSimd::kAvx512Vbmi:
      return BicubicPositionsAvx512(m, c0, n, xs, ys, state);
    case WarpSimd::kAvx2:
      return BicubicPositionsAvx2(m, c0, n, xs, ys, state);
    case WarpSimd::kBaseline:
      break;
  }
  return BicubicPositions(m, c0, n, xs, ys, state);
}

void NearestPositionsFor(const RowTerms& m, int c0, int n, std::int32_t* state, std::int32_t* srcX,
                         std::int32_t* srcY) {
  switch (CurrentWarpSimd()) {
    case WarpSimd::kAvx512:
    case WarpSimd::kAvx512Vbmi:
      return NearestPositionsAvx512(m, c0, n, state, srcX, srcY);
    case WarpSimd::kAvx2:
      return NearestPositionsAvx2(m, c0, n, state, srcX, srcY);
    case WarpSimd::kBaseline:
      break;
  }
  NearestPositions(m, c0, n, state, srcX, srcY);
}

}  // namespace

RowWarper::RowWarper(const MapCoefficients& k, const Raster& source,
                     const std::uint8_t* const* srcRows, bool bicubic, bool certified)
    : k_(k),
      ad_(double(k.a)),
      bd_(double(k.b)),
      cd_(double(k.c)),
      dd_(double(k.d)),
      ed_(double(k.e)),
      fd_(double(k.f)),
      gd_(double(k.g)),
      hd_(double(k.h)),
      source_(source),
      srcRows_(srcRows),
      bicubic_(bicubic),
      certified_(certified),
      exactAffine_(IsExactAffine(k)),
      lastX_(float(source.Width() - 1)),
      lastY_(float(source.Height() - 1)) {}

void RowWarper::FillBand(int first, int end, std::uint8_t* const* dstRows, int cols,
                         WarpCounts& counts, int& failedRow) const {
  if (certified_) {
    try {
      FillTiles(first, end, dstRows, cols, counts);
      return;
    } catch (const FloatError&) {
      // Again row by row: the same bytes, and the failure where the definition meets it.
    }
  }
  for (int row = first; row < end; ++row) {
    try {
      FillRow(row, dstRows[row], cols, counts);
    } catch (...) {
      failedRow = row;
      for (int r = row + 1; r < end; ++r) std::memset(dstRows[r], 0, 3 * std::size_t(cols));
      throw;
    }
  }
}

void RowWarper::FillTiles(int first, int end, std::uint8_t* const* dstRows, int cols,
                          WarpCounts& counts) const {
  for (int top = first; top < end; top += kTileRows) {
    const int bottom = std::min(end, top + kTileRows);
    RowMap maps[kTileRows];
    for (int row = top; row < bottom; ++row) {
      counts.pixels += cols;
      maps[row - top] = MapRow(row, cols);
      if (!maps[row - top].ok) {
        counts.positionFallbacks += cols;
        FillRowExtended(row, dstRows[row], cols, 0);
      }
    }
    const int tileCols =
        !bicubic_ && CurrentWarpSimd() == WarpSimd::kAvx2 ? kNearestTileCols : kTileCols;
    for (int left = 0; left < cols; left += tileCols) {
      const int right = std::min(cols, left + tileCols);
      for (int row = top; row < bottom; ++row) {
        if (!maps[row - top].ok) continue;
        if (FusesNearest(maps[row - top])) {
          FillNearestFused(row, maps[row - top], dstRows[row], left, right - left, counts);
          continue;
        }
        for (int c0 = left; c0 < right; c0 += kChunk) {
          FillChunk(row, maps[row - top], dstRows[row], c0, std::min(kChunk, right - c0), counts);
        }
      }
    }
  }
}

void RowWarper::FillRow(int row, std::uint8_t* out, int cols, WarpCounts& counts) const {
  counts.pixels += cols;
  if (certified_) {
    FillRowCertified(row, out, cols, counts);
  } else {
    FillRowExtended(row, out, cols, 0);
  }
}

// The definition: every position in extended precision, rounded to float before any test.
void RowWarper::FillRowExtended(int row, std::uint8_t* out, int cols, int firstCol) const {
  out += 3 * std::size_t(firstCol);
  for (int col = firstCol; col < cols; ++col, out += 3) {
    const Extended q = k_.g * col + k_.h * row + 1;
    const float xs = CheckedToFloat(CheckedDivide(k_.a * col + k_.b * row + k_.c, q));
    const float ys = CheckedToFloat(CheckedDivide(k_.d * col + k_.e * row + k_.f, q));
    Sample(xs, ys, out, nullptr);
  }
}

void RowWarper::Sample(float xs, float ys, std::uint8_t* out, WarpCounts* counts) const {
  if (xs < 0 || ys < 0 || xs > lastX_ || ys > lastY_) {
    out[0] = out[1] = out[2] = 0;
  } else if (bicubic_) {
    if (counts != nullptr &&
        BicubicSampleCertified(srcRows_, source_.Width(), source_.Height(), out, xs, ys)) {
      return;
    }
    if (counts != nullptr) ++counts->samplerFallbacks;
    BicubicSample(srcRows_, source_, out, xs, ys);
  } else {
    const std::uint8_t* in = srcRows_[int(ys)] + 3 * std::size_t(int(xs));
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

// Every position certain: the samples inside the raster four at a time, the rest one by one.
// Each pixel's bytes depend only on its position, so the order does not matter.
void RowWarper::SampleCertain(const float* xs, const float* ys, std::uint8_t* out, int n,
                              WarpCounts& counts) const {
  std::uint8_t* insidePixels[kChunk];
  int left[kChunk];
  const float lastX = lastX_;
  const float lastY = lastY_;
  int outside = 0;  // without branches, so that the compiler vectorises the test
  for (int i = 0; i < n; ++i) {
    outside |= int(xs[i] < 0) | int(ys[i] < 0) | int(xs[i] > lastX) | int(ys[i] > lastY);
  }
  const bool allInside = outside == 0;
  if (allInside) {  // the usual case: no copies
    for (int i = 0; i < n; ++i) insidePixels[i] = out + 3 * std::size_t(i);
    SampleInside(xs, ys, insidePixels, n, left, counts);
    return;
  }
  alignas(32) float insideX[kChunk];
  alignas(32) float insideY[kChunk];
  int inside = 0;
  for (int i = 0; i < n; ++i) {
    std::uint8_t* px = out + 3 * std::size_t(i);
    if (xs[i] < 0 || ys[i] < 0 || xs[i] > lastX_ || ys[i] > lastY_) {
      px[0] = px[1] = px[2] = 0;
      continue;
    }
    insideX[inside] = xs[i];
    insideY[inside] = ys[i];
    insidePixels[inside] = px;
    ++inside;
  }
  SampleInside(insideX, insideY, insidePixels, inside, left, counts);
}

void RowWarper::SampleInside(const float* xs, const float* ys, std::uint8_t* const* pixels, int n,
                             int* left, WarpCounts& counts) const {
  const int leftCount = BicubicSampleManyCertified(source_, xs, ys, pixels, n, left);
  counts.singleSamples += leftCount;
  for (int k = 0; k < leftCount; ++k) {
    const int i = left[k];
    Sample(xs[i], ys[i], pixels[i], &counts);
  }
}

RowWarper::RowMap RowWarper::MapRow(int row, int cols) const {
  const double r = row;
  const double last = cols - 1;
  RowMap m;
  m.q = hd_ * r + 1;
  m.x = bd_ * r + cd_;
  m.y = ed_ * r + fd_;
  const double q0 = m.q;
  const double q1 = gd_ * last + m.q;
  const double qMin = std::min(std::fabs(q0), std::fabs(q1));
  const double qAbs = std::fabs(gd_) * last + std::fabs(hd_ * r) + 1;
  const double xAbs = std::fabs(ad_) * last + std::fabs(bd_ * r) + std::fabs(cd_);
  const double yAbs = std::fabs(dd_) * last + std::fabs(ed_ * r) + std::fabs(fd_);
  const double tMax = std::max(std::fabs(m.x / q0), std::fabs((ad_ * last + m.x) / q1));
  const double sMax = std::max(std::fabs(m.y / q0), std::fabs((dd_ * last + m.y) / q1));
  const double xBound = 1.01 * tMax + 0x1p-40 * xAbs / qMin;
  const double yBound = 1.01 * sMax + 0x1p-40 * yAbs / qMin;
  m.boundX = kMapBoundScale * (xAbs + xBound * qAbs) / qMin;
  m.boundY = kMapBoundScale * (yAbs + yBound * qAbs) / qMin;
  m.ok = (q0 > 0) == (q1 > 0) && qMin * kMaxPoleRatio > qAbs && tMax < kMaxPosition &&
         sMax < kMaxPosition && m.boundX < kMaxMapBound && m.boundY < kMaxMapBound;
  if (exactAffine_ && xAbs < kMaxExactSum && yAbs < kMaxExactSum) {
    m.boundX = m.boundY = 0;
    m.ok = true;
  }
  return m;
}

void RowWarper::FillRowCertified(int row, std::uint8_t* out, int cols, WarpCounts& counts) const {
  const RowMap m = MapRow(row, cols);
  if (!m.ok) {
    counts.positionFallbacks += cols;
    FillRowExtended(row, out, cols, 0);
    return;
  }
  for (int c0 = 0; c0 < cols; c0 += kChunk) {
    FillChunk(row, m, out, c0, std::min(kChunk, cols - c0), counts);
  }
}

// Columns c0 .. c0 + n - 1 of a row whose map is certified.
void RowWarper::FillChunk(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                          WarpCounts& counts) const {
  // Positions and their certificates in straight-line arithmetic the compiler can vectorise,
  // then the pixels.
  alignas(32) float xs[kChunk];
  alignas(32) float ys[kChunk];
  alignas(32) std::int32_t state[kChunk];  // 0 black, 1 inside, 2 to the definition
  alignas(32) std::int32_t srcX[kChunk];
  alignas(32) std::int32_t srcY[kChunk];
  if (bicubic_ && CurrentWarpSimd() == WarpSimd::kAvx2) {
    FillBicubicFused(row, m, out, c0, n, counts);
  } else if (bicubic_) {
    const RowTerms terms = TermsOf(m);
    if (BicubicPositionsFor(terms, c0, n, xs, ys, state)) {
      // In column order, so that a failing position leaves the pixels after it untouched.
      for (int i = 0; i < n; ++i) {
        std::uint8_t* px = out + 3 * std::size_t(c0 + i);
        if (state[i] == 1) {
          Sample(xs[i], ys[i], px, &counts);
        } else {
          ++counts.positionFallbacks;
          FillRowExtended(row, out, c0 + i + 1, c0 + i);
        }
      }
    } else {
      SampleCertain(xs, ys, out + 3 * std::size_t(c0), n, counts);
    }
  } else {
    if (FusesNearest(m)) {
      FillNearestFused(row, m, out, c0, n, counts);
      return;
    }
    NearestPositionsFor(TermsOf(m), c0, n, state, srcX, srcY);
    int i = 0;
    if (CurrentWarpSimd() >= WarpSimd::kAvx2) {
      // The source's rows lie one after the other (Raster has no padding).
      const std::uint8_t* source = srcRows_[0];
      const int stride = 3 * source_.Width();
      const int lastDword = int(3 * std::int64_t(source_.Width()) * source_.Height() - 4);
      for (; i + 8 <= n; i += 8) {
        if (!CopyEightNearestAvx2(state + i, srcX + i, srcY + i, source, stride, lastDword,
                                  out + 3 * std::size_t(c0 + i))) {
          break;
        }
      }
    }
    FillNearestPixels(row, state + i, srcX + i, srcY + i, out, c0 + i, n - i, counts);
  }
}

RowPositionTerms RowWarper::TermsOf(const RowMap& m) const {
  return {gd_, ad_, dd_, m.q, m.x, m.y, m.boundX, m.boundY, double(lastX_), double(lastY_)};
}

// Bicubic on the AVX2 route: columns c0 .. c0 + n - 1, positions and samples in one pass for
// the groups of four that are certain and that the kernel writes whole; a group it stops at
// (and the last few columns) pixel by pixel in column order as above, so that a failing
// position still leaves the pixels after it untouched, and the kernel's groups resume after it.
void RowWarper::FillBicubicFused(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                                 WarpCounts& counts) const {
  const RowTerms terms = TermsOf(m);
  int i = 0;
  while (true) {
    unsigned written;
    i = BicubicSampleRowGroupsAvx2(source_, terms, c0, i, n, out, &written);
    const int left = std::min(4, n - i);
    if (left == 0) break;
    // The same floats and states as the kernel's pass computed for this group.
    alignas(16) float xs[4];
    alignas(16) float ys[4];
    alignas(16) std::int32_t state[4];
    BicubicPositionsFor(terms, c0 + i, left, xs, ys, state);
    for (int k = 0; k < left; ++k) {
      if ((written & (1u << k)) != 0) continue;
      std::uint8_t* px = out + 3 * std::size_t(c0 + i + k);
      if (state[k] == 1) {
        if (written != 0) ++counts.singleSamples;
        Sample(xs[k], ys[k], px, &counts);
      } else {
        ++counts.positionFallbacks;
        FillRowExtended(row, out, c0 + i + k + 1, c0 + i + k);
      }
    }
    i += left;
  }
}

// Nearest on the AVX2 route, for a row with bounds above 0 or an exact row (both 0; one of
// them alone 0 is left to the arrays): positions and copy in one pass.
bool RowWarper::FusesNearest(const RowMap& m) const {
  return !bicubic_ && CurrentWarpSimd() == WarpSimd::kAvx2 &&
         ((m.boundX > 0 && m.boundY > 0) || (m.boundX == 0 && m.boundY == 0));
}

// Columns c0 .. c0 + n - 1 (any count) of a row that FusesNearest: the groups of eight that are
// all certain and inside in registers, the rest pixel by pixel in column order.
void RowWarper::FillNearestFused(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                                 WarpCounts& counts) const {
  const RowTerms nearest = TermsOf(m);
  // The source's rows lie one after the other (Raster has no padding).
  const std::uint8_t* source = srcRows_[0];
  const int stride = 3 * source_.Width();
  const NearestNeeds need = NearestNeedsFor(nearest, c0, n);
  alignas(32) std::int32_t state[8];
  alignas(32) std::int32_t srcX[8];
  alignas(32) std::int32_t srcY[8];
  int i = 0;
  while (true) {
    i = m.boundX == 0
            ? CopyNearestGroupsAvx2<true>(nearest, c0, i, n, need.x, need.y, source, stride, out)
            : CopyNearestGroupsAvx2<false>(nearest, c0, i, n, need.x, need.y, source, stride, out);
    const int left = std::min(8, n - i);
    if (left == 0) break;
    // A group left to the pixel-by-pixel loop, or the last few columns.
    NearestPositionsFor(nearest, c0 + i, left, state, srcX, srcY);
    FillNearestPixels(row, state, srcX, srcY, out, c0 + i, left, counts);
    i += left;
  }
}

// Columns c0 .. c0 + n - 1 one by one, from their states and source pixels (NearestPositions),
// in column order, so that a failing position leaves the pixels after it untouched.
void RowWarper::FillNearestPixels(int row, const std::int32_t* state, const std::int32_t* srcX,
                                  const std::int32_t* srcY, std::uint8_t* out, int c0, int n,
                                  WarpCounts& counts) const {
  for (int i = 0; i < n; ++i) {
    std::uint8_t* px = out + 3 * std::size_t(c0 + i);
    if (state[i] == 1) {
      const std::uint8_t* in = srcRows_[srcY[i]] + 3 * std::size_t(srcX[i]);
      px[0] = in[0];
      px[1] = in[1];
      px[2] = in[2];
    } else if (state[i] == 0) {
      px[0] = px[1] = px[2] = 0;
    } else {
      ++counts.positionFallbacks;
      FillRowExtended(row, out, c0 + i + 1, c0 + i);
    }
  }
}

}  // namespace rectiq::engine
