// The warp's position and nearest kernels with AVX-512 F, VL, BW and DQ (eight doubles a
// vector), compiled with their flags and called only where the CPU has them (warp_kernels.cpp).
// Each lane computes what the baseline kernels (warp_positions.cpp) compute for its column;
// warp_rows.cpp has the map's bounds and why the certificates hold. Nothing here has external
// linkage but the entry points, and nothing from the standard library is instantiated here
// (see warp_kernels.h).
#include <cstddef>
#include <cstdint>

#include "engine/avx512_intrinsics.h"
#include "engine/nearest_copy.h"
#include "engine/warp_kernels.h"

namespace rectiq::engine {

namespace {

// Per lane: whether t is far outside [lo, hi] or certainly away from the nearest integer.
inline __mmask8 CertainAvx512(__m512d t, __m512d lo, __m512d hi, __m512d bound) {
  // Doubles from 2^52 to 2^53 are spaced 1 apart, so adding the constant drops the fraction of t
  // and subtracting it leaves the nearest integer, ties to even: 2.75 gives 3, 2.5 gives 2. The
  // two operations must stay in this order and not be folded together.
  const __m512d magic = _mm512_set1_pd(kRoundingMagic);
  const __m512d k = _mm512_sub_pd(_mm512_add_pd(t, magic), magic);
  // The comparisons are ordered, so a NaN position fails these and the ones below and comes out
  // uncertain.
  const __mmask8 far =
      _mm512_cmp_pd_mask(t, lo, _CMP_LT_OQ) | _mm512_cmp_pd_mask(t, hi, _CMP_GT_OQ);
  // The margin grows with the coordinate: near k = 1023 it is 1024 x 2^-22, about 0.00024, on top
  // of the bound.
  const __m512d need = _mm512_add_pd(
      bound,
      _mm512_mul_pd(_mm512_add_pd(_mm512_abs_pd(k), _mm512_set1_pd(1)), _mm512_set1_pd(0x1p-22)));
  // With a bound of 0, t = 5 is certain although its distance of 0 does not exceed need; 5.0000001
  // is neither on the integer nor far enough from it, and stays uncertain.
  const __mmask8 exactInteger = _mm512_cmp_pd_mask(bound, _mm512_setzero_pd(), _CMP_EQ_OQ) &
                                _mm512_cmp_pd_mask(t, k, _CMP_EQ_OQ);
  return far | exactInteger |
         _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(t, k)), need, _CMP_GT_OQ);
}

// CertainlyRoundsTo per lane, f = float(v).
inline __mmask8 CertainlyRoundsToAvx512(__m512d v, __m256 f, __m512d bound) {
  const __m512d fd = _mm512_cvtps_pd(f);
  const __m256i bits = _mm256_castps_si256(f);
  // Keeping only the exponent bits of f leaves the power of two at or below |f|. For f = 5 that is
  // 4, and 4 x 2^-24 = 2^-22 is half the spacing of floats between 4 and 8.
  const __m512d power =
      _mm512_cvtps_pd(_mm256_castsi256_ps(_mm256_and_si256(bits, _mm256_set1_epi32(0x7F800000))));
  const __m512d halfUlp = _mm512_mul_pd(power, _mm512_set1_pd(0x1p-24));
  // Floats just below a power of two lie twice as close as those just above, so a zero mantissa
  // halves the permitted distance: 2^-23 for f = 4.
  const __mmask8 atPower = _mm256_cmpeq_epi32_mask(
      _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_setzero_si256());
  const __m512d halfGap = _mm512_mask_mul_pd(halfUlp, atPower, halfUlp, _mm512_set1_pd(0.5));
  const __m512d distance = _mm512_abs_pd(_mm512_sub_pd(v, fd));
  // Any value within bound of v then rounds to f too. The comparison is strict, so a possible tie
  // is left uncertain, and the floor on |f| keeps out zero and subnormals, where the exponent bits
  // no longer give the spacing.
  return _mm512_cmp_pd_mask(_mm512_add_pd(distance, bound), halfGap, _CMP_LT_OQ) &
         _mm512_cmp_pd_mask(_mm512_abs_pd(fd), _mm512_set1_pd(0x1p-100), _CMP_GE_OQ);
}

// Positions and copy in one pass, eight columns to a vector: each lane takes the operations of
// a lane of the four-lane pass (warp_avx2.cpp, NearestFourAvx2, which has the argument), one
// division for eight columns instead of two for four each.
template <bool exactRow>
int NearestGroups(const RowPositionTerms& r, int c0, int i, int n, NearestNeeds need,
                  const SourcePixels& source, std::uint8_t* out) {
  const __m512d g = _mm512_set1_pd(r.g), a = _mm512_set1_pd(r.a), d = _mm512_set1_pd(r.d);
  const __m512d q = _mm512_set1_pd(r.q), x = _mm512_set1_pd(r.x), y = _mm512_set1_pd(r.y);
  const __m512d needX = _mm512_set1_pd(need.x), needY = _mm512_set1_pd(need.y);
  const __m512d lastX = _mm512_set1_pd(r.lastX), lastY = _mm512_set1_pd(r.lastY);
  const __m256i stride = _mm256_set1_epi32(3 * source.width);
  const __m512d eight = _mm512_set1_pd(8);
  // Column numbers are small whole numbers, exact in a double, so stepping the vector by eight
  // accumulates no error.
  __m512d col =
      _mm512_add_pd(_mm512_set1_pd(double(c0 + i)), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
  for (; i + 8 <= n; i += 8, col = _mm512_add_pd(col, eight)) {
    const __m512d inv = _mm512_div_pd(_mm512_set1_pd(1), _mm512_add_pd(_mm512_mul_pd(g, col), q));
    const __m512d t = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(a, col), x), inv);
    const __m512d s = _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(d, col), y), inv);
    const __m512d kx = _mm512_roundscale_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d ky = _mm512_roundscale_pd(s, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // The needs are fixed for the whole span, so no margin is worked out per lane as CertainAvx512
    // does.
    __mmask8 certainX = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(t, kx)), needX, _CMP_GT_OQ);
    __mmask8 certainY = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(s, ky)), needY, _CMP_GT_OQ);
    if (exactRow) {
      certainX |= _mm512_cmp_pd_mask(t, kx, _CMP_EQ_OQ);
      certainY |= _mm512_cmp_pd_mask(s, ky, _CMP_EQ_OQ);
    }
    const __mmask8 belowLast =
        _mm512_cmp_pd_mask(t, lastX, _CMP_LT_OQ) & _mm512_cmp_pd_mask(s, lastY, _CMP_LT_OQ);
    // A sign bit set in t or s (-0.0 included) counts as outside, as in the four-lane pass.
    const __mmask8 negative = _mm512_movepi64_mask(_mm512_castpd_si512(_mm512_or_pd(t, s)));
    // One failing lane rejects the whole group before anything is written: a mask of 0xF7 means
    // column i + 3 failed, and i is returned unchanged for the caller to resume from.
    if (__mmask8(certainX & certainY & belowLast & ~negative) != 0xFF) break;
    // Truncation picks the pixel, so t = 7.6 reads column 7. That is why a position must be clear
    // of the integers: only there could a small error change the result. The sign test above makes
    // truncation the same as rounding down.
    const __m256i xs = _mm512_cvttpd_epi32(t);
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_mullo_epi32(_mm512_cvttpd_epi32(s), stride),
                                        _mm256_add_epi32(xs, _mm256_add_epi32(xs, xs))));
    CopyEightPixels(source.data, at, out + 3 * std::size_t(c0 + i));
  }
  return i;
}

}  // namespace

// Fills all n entries of the three arrays, eight columns at a time, and hands the last n % 8 to
// NearestPositions.
void NearestPositionsAvx512(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                            std::int32_t* srcX, std::int32_t* srcY) {
  const __m512d g = _mm512_set1_pd(m.g), a = _mm512_set1_pd(m.a), d = _mm512_set1_pd(m.d);
  const __m512d q = _mm512_set1_pd(m.q), x = _mm512_set1_pd(m.x), y = _mm512_set1_pd(m.y);
  const __m512d boundX = _mm512_set1_pd(m.boundX), boundY = _mm512_set1_pd(m.boundY);
  const __m512d lastX = _mm512_set1_pd(m.lastX), lastY = _mm512_set1_pd(m.lastY);
  // With lastX = 99 and a bound of 0.001, a position counts as far below -0.501 or above 99.501.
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
    // This is the raster's own edge, tighter than the far limits: t = -0.3 is not far, yet it can
    // be certain and outside, giving state 0, while t equal to lastX is inside.
    const __mmask8 outside =
        _mm512_cmp_pd_mask(t, zero, _CMP_LT_OQ) | _mm512_cmp_pd_mask(t, lastX, _CMP_GT_OQ) |
        _mm512_cmp_pd_mask(s, zero, _CMP_LT_OQ) | _mm512_cmp_pd_mask(s, lastY, _CMP_GT_OQ);
    // Clamping comes before the conversion, which cannot represent values beyond 32 bits. It also
    // keeps the indices within the raster in lanes whose state is 0 or 2; a NaN becomes 0, because
    // max returns its second operand then.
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

int NearestGroupsAvx512(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                        const SourcePixels& source, std::uint8_t* out) {
  return NearestGroups<false>(m, c0, i, n, need, source, out);
}

int NearestExactGroupsAvx512(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                             const SourcePixels& source, std::uint8_t* out) {
  return NearestGroups<true>(m, c0, i, n, need, source, out);
}

// Floats are stored for uncertain columns as well, so a caller must look at the state before
// relying on them.
bool BicubicPositionsAvx512(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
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
    // Inverting the widened mask also sets the bits above the eight lanes; without the 0xFF every
    // group would count as uncertain. A mask of 0xFB adds 0x04.
    uncertain |= ~unsigned(ok) & 0xFF;
  }
  // The tail is computed before the return expression: placed directly after the || there, it
  // would be skipped once a lane was uncertain, leaving the last columns unwritten.
  const bool rest = i < n && BicubicPositions(m, c0 + i, n - i, xs + i, ys + i, state + i);
  return uncertain != 0 || rest;
}

}  // namespace rectiq::engine
