// The warp's position and nearest kernels with AVX2 (four doubles a vector), compiled with its
// flags and called only where the CPU has it (warp_kernels.cpp). Each lane computes what the
// baseline kernels (warp_positions.cpp) compute for its column; warp_rows.cpp has the map's
// bounds and why the certificates hold. Nothing here has external linkage but the entry points,
// and nothing from the standard library is instantiated here (see warp_kernels.h).
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "engine/nearest_copy.h"
#include "engine/row_positions_avx2.h"
#include "engine/warp_kernels.h"

namespace rectiq::engine {

namespace {

// Per lane: whether t is far outside [lo, hi] or certainly away from the nearest integer.
inline __m256d CertainAvx2(__m256d t, __m256d lo, __m256d hi, __m256d bound) {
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

// The nearest pixels of eight columns where all eight are certain and inside (state 1), by
// CopyEightPixels, instead of a test and three byte loads and stores per pixel; a gather of the
// eight dwords was slower than the eight loads. Returns false, writing nothing, for a group it
// leaves to the pixel-by-pixel loop: another state, or a source pixel whose dword would reach
// past the raster's last byte.
inline bool CopyEightNearestAvx2(const std::int32_t* state, const std::int32_t* srcX,
                                 const std::int32_t* srcY, const std::uint8_t* source, int stride,
                                 int lastDword, std::uint8_t* out) {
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

// A row's terms in vectors, for NearestFourAvx2; needX and needY are NearestNeeds'.
struct NearestTermsAvx2 {
  __m256d g, a, d, q, x, y, needX, needY, lastX, lastY;
  __m128i stride;
};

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
inline bool NearestFourAvx2(const NearestTermsAvx2& m, __m256d col, __m128i& offset) {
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

// Positions and copy in one pass, for rows with bounds above 0 (or both 0, exactRow): each
// group of eight columns is mapped and certified in registers, and where all eight pixels are
// certain and inside it is copied at once by CopyEightPixels, so that neither the positions nor
// their states go through memory. With four lanes the position arithmetic, not the source, is
// what nearest waits on: a warp that computed the positions and wrote nothing took 70 % of the
// time of the whole warp, and the arrays and their second pass a quarter of it.
template <bool exactRow>
int NearestGroups(const RowPositionTerms& r, int c0, int i, int n, NearestNeeds need,
                  const SourcePixels& source, std::uint8_t* out) {
  NearestTermsAvx2 m;
  m.g = _mm256_set1_pd(r.g);
  m.a = _mm256_set1_pd(r.a);
  m.d = _mm256_set1_pd(r.d);
  m.q = _mm256_set1_pd(r.q);
  m.x = _mm256_set1_pd(r.x);
  m.y = _mm256_set1_pd(r.y);
  m.needX = _mm256_set1_pd(need.x);
  m.needY = _mm256_set1_pd(need.y);
  m.lastX = _mm256_set1_pd(r.lastX);
  m.lastY = _mm256_set1_pd(r.lastY);
  m.stride = _mm_set1_epi32(3 * source.width);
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
    CopyEightPixels(source.data, at, out + 3 * std::size_t(c0 + i));
  }
  return i;
}

}  // namespace

void NearestPositionsAvx2(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                          std::int32_t* srcX, std::int32_t* srcY) {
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

int CopyNearestAvx2(const SourcePixels& source, const std::int32_t* state, const std::int32_t* srcX,
                    const std::int32_t* srcY, int n, std::uint8_t* out) {
  const int stride = 3 * source.width;
  const int lastDword = int(3 * std::int64_t(source.width) * source.height - 4);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    if (!CopyEightNearestAvx2(state + i, srcX + i, srcY + i, source.data, stride, lastDword,
                              out + 3 * std::size_t(i))) {
      break;
    }
  }
  return i;
}

int NearestGroupsAvx2(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                      const SourcePixels& source, std::uint8_t* out) {
  return NearestGroups<false>(m, c0, i, n, need, source, out);
}

int NearestExactGroupsAvx2(const RowPositionTerms& m, int c0, int i, int n, NearestNeeds need,
                           const SourcePixels& source, std::uint8_t* out) {
  return NearestGroups<true>(m, c0, i, n, need, source, out);
}

// Each lane certified by RoundsToSameFloatAvx2: the same floats as BicubicPositions, and
// state 1 only where they are the definition's (a lane may be certified here and not there or
// the other way round: a position not certified is the definition's all the same).
bool BicubicPositionsAvx2(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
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

}  // namespace rectiq::engine
