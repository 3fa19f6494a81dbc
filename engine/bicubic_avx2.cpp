// The four-lane kernel of the certified bicubic sample: AVX2 and FMA, compiled with their flags
// and called only where the CPU has them. Why its bytes are the definition's:
// bicubic_certificates.h. Nothing here has external linkage but the entry point, and nothing
// from the standard library is instantiated here (see that header).
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "engine/bicubic_certificates.h"
#include "engine/row_positions_avx2.h"

namespace rectiq::engine::bicubic {

namespace {

inline __m256d RoundedToFloatAvx2(__m256d v) {
  const __m256i bits = _mm256_castpd_si256(v);
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi64(bits, 29), _mm256_set1_epi64x(1));
  return _mm256_castsi256_pd(_mm256_andnot_si256(
      _mm256_set1_epi64x(kBelowFloat),
      _mm256_add_epi64(_mm256_add_epi64(bits, _mm256_set1_epi64x(kBelowFloat >> 1)), odd)));
}

// TruncatedByte(large, small) per lane.
inline __m128i TruncatedBytesAvx2(__m256d large, __m256d small) {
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

// TruncatedByte(large, 0) of three colours per lane, packed blue, green, red from the low byte:
// with no small part there is no carry, and the clamped sums' integer parts pack exactly in
// one double (below 2^24), converted once.
inline __m128i PackedBytesAvx2(__m256d blue, __m256d green, __m256d red) {
  const auto byte = [](__m256d v) {
    return _mm256_floor_pd(
        _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255)));
  };
  return _mm256_cvttpd_epi32(
      _mm256_fmadd_pd(byte(red), _mm256_set1_pd(65536),
                      _mm256_fmadd_pd(byte(green), _mm256_set1_pd(256), byte(blue))));
}

// The four taps of one tap row for four lanes, from the 12 bytes at row + first[p] (blue, green,
// red of four pixels), by colour: blueGreen holds b0 b1 g0 g1 | b2 b3 g2 g3 and red r0 r1 - - |
// r2 r3 - -, each entry the dword of one lane's four taps. Lanes 0 and 2 share one register, as
// do 1 and 3, so that each step works on two lanes within the 128-bit halves.
inline void TapRowColoursAvx2(const std::uint8_t* row, const std::int32_t* first,
                              __m256i& blueGreen, __m256i& red) {
  const __m256i planar = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1));
  const auto at = [row, first](int p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first[p]));
  };
  // b g r - of lane 0 in the low half, of lane 2 in the high half; lanes 1 and 3 likewise.
  const __m256i lanes02 = _mm256_shuffle_epi8(_mm256_set_m128i(at(2), at(0)), planar);
  const __m256i lanes13 = _mm256_shuffle_epi8(_mm256_set_m128i(at(3), at(1)), planar);
  blueGreen = _mm256_unpacklo_epi32(lanes02, lanes13);
  red = _mm256_unpackhi_epi32(lanes02, lanes13);
}

// One tap row of four lanes: from the 12 bytes at row + first[p] (blue, green, red of four
// pixels), bytes[c] gets the colour c of the four taps in the low dword of qword p, and above
// them the bytes 0x30 and 0x43 of the double 2^52, for TapColour. Lanes 0 and 2 share one
// register, as do 1 and 3, so that each step works on two lanes within the 128-bit halves, and
// the last interleaves with the dwords 0x4330 rather than widening and setting them: 9
// operations instead of 16.
inline void TapRowBytesAvx2(const std::uint8_t* row, const std::int32_t* first, __m256i* bytes) {
  __m256i blueGreen, red;
  TapRowColoursAvx2(row, first, blueGreen, red);
  const __m256i exponent = _mm256_set1_epi32(0x4330);
  bytes[0] = _mm256_unpacklo_epi32(blueGreen, exponent);
  bytes[1] = _mm256_unpackhi_epi32(blueGreen, exponent);
  bytes[2] = _mm256_unpacklo_epi32(red, exponent);
}

// The byte of tap `column` (a mask from TapColumn) of each lane as a double: one byte shuffle
// writes it under the bits of 2^52 (the double 2^52 + b), and the subtraction is exact; no
// conversion.
inline __m256d TapColour(__m256i bytes, __m256i column) {
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_shuffle_epi8(bytes, column)),
                       _mm256_set1_pd(0x1p52));
}

inline __m256i TapColumn(int i) {
  return _mm256_setr_epi8(i, -1, -1, -1, -1, -1, 4, 5, 8 + i, -1, -1, -1, -1, -1, 12, 13, i, -1, -1,
                          -1, -1, -1, 4, 5, 8 + i, -1, -1, -1, -1, -1, 12, 13);
}

// One tap row of four lanes for the single-precision sums: planes[c] holds, in both 128-bit
// halves, the colour c of tap i of lane p in byte 4 p + i.
inline void TapRowPlanesAvx2(const std::uint8_t* row, const std::int32_t* first, __m256i* planes) {
  __m256i blueGreen, red;
  TapRowColoursAvx2(row, first, blueGreen, red);
  planes[0] = _mm256_permute4x64_epi64(blueGreen, 0x88);  // qwords 0, 2, 0, 2
  planes[1] = _mm256_permute4x64_epi64(blueGreen, 0xDD);  // qwords 1, 3, 1, 3
  planes[2] = _mm256_permute4x64_epi64(red, 0x88);
}

// Picks from a tap row's plane (TapRowPlanesAvx2) the taps 2 m (low half) and 2 m + 1 (high
// half) of the four lanes as dwords, in the order of a pair of normalised weights.
inline __m256i TapPairColumns(int m) {
  const char a = char(2 * m);
  const char b = char(2 * m + 1);
  return _mm256_setr_epi8(a, -1, -1, -1, char(4 + a), -1, -1, -1, char(8 + a), -1, -1, -1,
                          char(12 + a), -1, -1, -1, b, -1, -1, -1, char(4 + b), -1, -1, -1,
                          char(8 + b), -1, -1, -1, char(12 + b), -1, -1, -1);
}

// Whether the four pixels follow one another in one row, pixels[0] first.
inline bool ContiguousPixels(std::uint8_t* const* pixels) {
  static_assert(sizeof(std::uint8_t*) == 8);
  const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
  const __m256i expected =
      _mm256_add_epi64(_mm256_set1_epi64x(reinterpret_cast<std::int64_t>(pixels[0])),
                       _mm256_setr_epi64x(0, 3, 6, 9));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi64(at, expected)) == -1;
}

// The bytes of the exact colour sums of the lanes in `wanted` whose weights allow them, listed
// in `kept`: in one part or, where some kept lane has a small weight, two; lanes with a weight
// too small for either are left to the single sample (bicubic_certificates.h: colour sums in
// two parts). For the groups whose single-precision sums could not settle every byte; out of
// line, as it is rarely taken, and with the tests on the smallest weight that only it needs.
__attribute__((noinline)) __m128i ExactBytesAvx2(const std::uint8_t* data, int stride,
                                                 const std::int32_t* first, const __m256* weight,
                                                 __m128 magnitude, __m128 sum, unsigned wanted,
                                                 unsigned* kept) {
  // The smallest nonzero magnitude as the unsigned minimum of its bits less one: a magnitude of
  // 0 wraps to the largest and never wins, and the order of positive floats is that of their
  // bits. All weights 0 gives 0 here; such a lane has the sum 0 and is not bounded below.
  __m256i smallests = _mm256_set1_epi32(-1);
  for (int k = 0; k < 8; ++k) {
    const __m256 m = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), weight[k]);
    smallests =
        _mm256_min_epu32(smallests, _mm256_sub_epi32(_mm256_castps_si256(m), _mm256_set1_epi32(1)));
  }
  const __m128 smallest = _mm_castsi128_ps(_mm_add_epi32(
      _mm_min_epu32(_mm256_castsi256_si128(smallests), _mm256_extracti128_si256(smallests, 1)),
      _mm_set1_epi32(1)));
  // One exact part, two, or the single sample: decided as bicubic_certificates.h says, from the
  // weights before normalisation.
  const __m128 large = _mm_mul_ps(magnitude, _mm_set1_ps(255 * 0x1p-29f * (1 + 0x1p-16f)));
  const __m128 bounded =
      _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), sum), _mm_mul_ps(large, _mm_set1_ps(0x1p13f)));
  const __m128 onePart = _mm_cmpgt_ps(smallest, large);
  const __m128 twoParts = _mm_cmpgt_ps(smallest, _mm_mul_ps(large, _mm_set1_ps(0x1p-11f)));
  *kept = wanted & unsigned(_mm_movemask_ps(_mm_and_ps(bounded, twoParts)));
  if (*kept == 0) return _mm_setzero_si128();

  // The definition's normalised weights, as weight[]: only these sums need them.
  const __m256 divisor = _mm256_set_m128(sum, sum);
  __m256 pairs[8];
  for (int k = 0; k < 8; ++k) pairs[k] = _mm256_div_ps(weight[k], divisor);

  const __m256d zero = _mm256_setzero_pd();
  __m256d blue = zero, green = zero, red = zero;
  __m256d blueSmall = zero, greenSmall = zero, redSmall = zero;
  const __m256 largePair = _mm256_set_m128(large, large);
  const bool split = (*kept & ~unsigned(_mm_movemask_ps(onePart))) != 0;
  __m256i tapBytes[3];
  __m256i columns[4];  // picks one tap's byte of each lane
  for (int i = 0; i < 4; ++i) columns[i] = TapColumn(i);
  if (split) {
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      const __m256 pair = pairs[k];
      if (k % 2 == 0) TapRowBytesAvx2(data + (k / 2) * stride, first, tapBytes);
      // The small weights (and the zeros) go to the second sums.
      const __m256 isLarge =
          _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), weight[k]), largePair, _CMP_GT_OQ);
      for (int h = 0; h < 2; ++h) {
        const auto widen = [h](__m256 v) {
          return _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
        };
        const __m256i column = columns[(2 * k + h) % 4];
        const __m256d vb = TapColour(tapBytes[0], column);
        const __m256d vg = TapColour(tapBytes[1], column);
        const __m256d vr = TapColour(tapBytes[2], column);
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
      const __m256 pair = pairs[k];
      if (k % 2 == 0) TapRowBytesAvx2(data + (k / 2) * stride, first, tapBytes);
      for (int h = 0; h < 2; ++h) {
        const __m256d w =
            _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(pair) : _mm256_extractf128_ps(pair, 1));
        const __m256i column = columns[(2 * k + h) % 4];
        // byte x weight is exact (32 bits), so fusing it with the exact sum changes nothing.
        blue = _mm256_fmadd_pd(TapColour(tapBytes[0], column), w, blue);
        green = _mm256_fmadd_pd(TapColour(tapBytes[1], column), w, green);
        red = _mm256_fmadd_pd(TapColour(tapBytes[2], column), w, red);
      }
    }
  }

  // Blue, green, red in the low three bytes of each lane's dword.
  return split ? _mm_or_si128(TruncatedBytesAvx2(blue, blueSmall),
                              _mm_or_si128(_mm_slli_epi32(TruncatedBytesAvx2(green, greenSmall), 8),
                                           _mm_slli_epi32(TruncatedBytesAvx2(red, redSmall), 16)))
               : PackedBytesAvx2(blue, green, red);
}

// The kernel's stages, each force-inlined into SampleFourAvx2 so that their values stay in
// registers as in one function.
#define RECTIQ_STAGE __attribute__((always_inline)) inline

// The lanes the kernel samples: positions of at least 1 whose taps, each tap row read as 16
// bytes from its first tap (4 more than the taps, which the raster holds unless the taps end in
// its last row within 4 bytes of its end), lie inside the raster. Their first taps' byte offsets
// go to first[]; lanes not sampled take a sampled lane's, so that every read is inside.
RECTIQ_STAGE unsigned InteriorLanes(const SourcePixels& source, __m128 x, __m128 y, __m128i cx,
                                    __m128i cy, std::int32_t* first) {
  const __m128i lastCx = _mm_set1_epi32(source.width - 3);
  const __m128i lastCy = _mm_set1_epi32(source.height - 3);
  const __m128i outside =
      _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(cx, lastCx), _mm_cmpgt_epi32(cy, lastCy)),
                   _mm_and_si128(_mm_cmpgt_epi32(cx, _mm_set1_epi32(source.width - 5)),
                                 _mm_cmpeq_epi32(cy, lastCy)));
  const __m128 fromOne =
      _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(1)), _mm_cmpge_ps(y, _mm_set1_ps(1)));
  const unsigned interior =
      unsigned(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(outside), fromOne)));
  if (interior == 0) return 0;
  _mm_store_si128(
      reinterpret_cast<__m128i*>(first),
      _mm_add_epi32(
          _mm_mullo_epi32(_mm_sub_epi32(cy, _mm_set1_epi32(1)), _mm_set1_epi32(3 * source.width)),
          _mm_mullo_epi32(_mm_sub_epi32(cx, _mm_set1_epi32(1)), _mm_set1_epi32(3))));
  if (interior != 0xF) {
    const int sampled = __builtin_ctz(interior);
    for (int p = 0; p < 4; ++p) {
      if ((interior & (1u << p)) == 0) first[p] = first[sampled];
    }
  }
  return interior;
}

// The floats of the ends w - b and w + b of a ring tap's certificate, from its root (the outer
// lobe, in its factored form: bicubic_certificates.h has the bounds).
RECTIQ_STAGE void RingEnds(__m256d root, __m128& low, __m128& high) {
  // v = min(x, 2) - 2 = -u for the root x rounded to float, u = 2 - min(x, 2), in three
  // operations: the root is at least 1, and the doubles from 2^29 to 2^30 are spaced 2^-23
  // apart, as the floats from 1 to 2 are, so adding 2^29 rounds the root as the conversion to
  // float does (ties to even alike) wherever that float is below 2, and to at least 2^29 + 2
  // elsewhere; the subtraction is exact. v + 1 = x - 1 = -(u - 1), exact too. Negated so
  // that each constant is an operand the instructions may read from memory.
  const __m256d v = _mm256_min_pd(
      _mm256_sub_pd(_mm256_add_pd(root, _mm256_set1_pd(0x1p29)), _mm256_set1_pd(0x1p29 + 2)),
      _mm256_setzero_pd());
  // q = -2 w = u^2 (x - 1), rounded once as w is (bicubic_certificates.h: halving the kernel).
  const __m256d uu = _mm256_mul_pd(v, v);
  const __m256d q = _mm256_mul_pd(uu, _mm256_add_pd(v, _mm256_set1_pd(1)));
  // Here w <= 0, so w - b = -q (0.5 + 2^-50) - 2^-58 and w + b = -q (0.5 - 2^-50) + 2^-58,
  // each one fused operation; the floor 2^-58 is 0 for a weight of 0, which is where u is 0:
  // the minimum with u^2, exact and at least 2^-46 where u is not 0 (u is a multiple of
  // 2^-23), one operation instead of the multiplication and the minimum that took it from w
  // (bicubic_certificates.h: the smallest ring weight, and the ends in one rounding).
  const __m256d floor = _mm256_min_pd(uu, _mm256_set1_pd(0x1p-58));
  low = _mm256_cvtpd_ps(_mm256_fnmsub_pd(q, _mm256_set1_pd(0.5 + 0x1p-50), floor));
  high = _mm256_cvtpd_ps(_mm256_fnmadd_pd(q, _mm256_set1_pd(0.5 - 0x1p-50), floor));
}

// The floats of the certificate's ends of one of the four inner taps, from its root: Horner's
// form with the coefficients of the lane's lobe.
RECTIQ_STAGE void InnerEnds(__m256d root, __m128& low, __m128& high) {
  const __m256d one = _mm256_set1_pd(1);
  const __m256d xk = RoundedToFloatAvx2(root);
  // ((A x + B) x + C) x + D with the coefficients of the lane's lobe.
  const __m256d innerLobe = _mm256_cmp_pd(xk, one, _CMP_LE_OQ);
  const __m256d w = _mm256_fmadd_pd(
      _mm256_fmadd_pd(
          _mm256_fmadd_pd(_mm256_blendv_pd(_mm256_set1_pd(-0.5), _mm256_set1_pd(1.5), innerLobe),
                          xk,
                          _mm256_blendv_pd(_mm256_set1_pd(2.5), _mm256_set1_pd(-2.5), innerLobe)),
          xk, _mm256_andnot_pd(innerLobe, _mm256_set1_pd(-4))),
      xk, _mm256_blendv_pd(_mm256_set1_pd(2), one, innerLobe));
  // A weight of exactly 0 takes the bound 0 (see bicubic_certificates.h).
  const __m256d bound =
      _mm256_and_pd(_mm256_set1_pd(0x1p-48), _mm256_cmp_pd(w, _mm256_setzero_pd(), _CMP_NEQ_UQ));
  low = _mm256_cvtpd_ps(_mm256_sub_pd(w, bound));
  high = _mm256_cvtpd_ps(_mm256_add_pd(w, bound));
}

// The roots of tap row j but its corners. They are issued a row ahead of their kernels: a root
// takes some 20 cycles and the divider starts one about every 9, so kernels written after their
// own roots wait on them, and filled the scheduler while they waited (about 5 % of the time).
RECTIQ_STAGE void RowRoots(int j, __m256d fy, const __m256d* dx2, __m256d* roots) {
  const __m256d dyj = _mm256_sub_pd(_mm256_set1_pd(j - 1), fy);
  const __m256d dy2 = _mm256_mul_pd(dyj, dyj);
  for (int i = 0; i < 4; ++i) {
    if ((i == 0 || i == 3) && (j == 0 || j == 3)) continue;
    roots[i] = _mm256_sqrt_pd(_mm256_add_pd(dx2[i], dy2));
  }
}

// Opposite corners share one root and one weight: their squared distances sum to at least 9,
// so at most the nearer lies within distance 2, and the other's weight is 0. For the corner
// taps (column, row) (0, 0) and (3, 3), d00 - d33 = 6 (fx + fy - 1), and d00 < 4 needs
// fx + fy < 0.83; for (3, 0) and (0, 3), d30 - d03 = 6 (fx - fy), and d30 < 4 needs fy < fx.
// So the masks, from the exact float offsets, give the shared weight to the nearer corner
// wherever it is not 0, and 0 to the other: two roots and two kernels in sixteen fewer.
struct CornerPairs {
  __m128 low[2], high[2];  // the ends of the pairs (0, 0)-(3, 3) and (3, 0)-(0, 3)
  __m128 nearer[2];        // where (0, 0), or (3, 0), is the nearer of its pair
};

RECTIQ_STAGE CornerPairs WeighCorners(__m128 x, __m128 y, __m128i cx, __m128i cy, __m256d fy,
                                      const __m256d* dx2) {
  CornerPairs corners;
  const __m256d top = _mm256_sub_pd(_mm256_set1_pd(-1), fy);
  const __m256d bottom = _mm256_sub_pd(_mm256_set1_pd(2), fy);
  const __m256d top2 = _mm256_mul_pd(top, top);
  const __m256d bottom2 = _mm256_mul_pd(bottom, bottom);
  RingEnds(
      _mm256_sqrt_pd(_mm256_min_pd(_mm256_add_pd(dx2[0], top2), _mm256_add_pd(dx2[3], bottom2))),
      corners.low[0], corners.high[0]);
  RingEnds(
      _mm256_sqrt_pd(_mm256_min_pd(_mm256_add_pd(dx2[3], top2), _mm256_add_pd(dx2[0], bottom2))),
      corners.low[1], corners.high[1]);
  const __m128 fxf = _mm_sub_ps(x, _mm_cvtepi32_ps(cx));
  const __m128 fyf = _mm_sub_ps(y, _mm_cvtepi32_ps(cy));
  corners.nearer[0] = _mm_cmple_ps(_mm_add_ps(fxf, fyf), _mm_set1_ps(1));  // (0, 0), not (3, 3)
  corners.nearer[1] = _mm_cmple_ps(fyf, fxf);                              // (3, 0), not (0, 3)
  return corners;
}

// The sixteen taps' weights of four lanes, before normalisation, as the certificate's lower
// ends, with what the later stages need of them.
struct FourTapWeights {
  __m256 weight[8];   // taps 2 k (low half) and 2 k + 1
  __m256 certain;     // per lane and tap pair: both ends of the certificate round alike
  __m128 sum;         // in tap order, as the definition adds them
  __m256 magnitudes;  // of the weights, per tap pair
  // The colour sums of byte x weight in single precision, two taps to a register (see
  // WeighTaps).
  __m256 sums[3];
};

// Roots, kernels and certificates of the taps, row by row, and the single-precision colour
// sums, formed as each pair of weights is known and divided by the weights' sum once at the
// end (bicubic_certificates.h: colour sums in single precision) rather than from the sixteen
// normalised weights: three divisions instead of eight, next to the roots on the divider, and
// no second pass over weights held in registers the kernel does not have. roots[0] holds the
// first row's roots (RowRoots); ahead() is called once this group's last roots are issued.
template <typename Ahead>
RECTIQ_STAGE void WeighTaps(const std::uint8_t* data, int stride, const std::int32_t* first,
                            __m256d fy, const __m256d* dx2, const CornerPairs& corners,
                            __m256d (&roots)[2][4], FourTapWeights& taps, Ahead&& ahead) {
  taps.certain = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  taps.sum = _mm_setzero_ps();
  taps.magnitudes = _mm256_setzero_ps();
  for (int c = 0; c < 3; ++c) taps.sums[c] = _mm256_setzero_ps();
  const __m256i pick[2] = {TapPairColumns(0), TapPairColumns(1)};
  __m128 even = _mm_setzero_ps();
  __m128 evenHigh = _mm_setzero_ps();
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    __m256i planes[3];
    TapRowPlanesAvx2(data + j * stride, first, planes);
    if (j < 3) RowRoots(j + 1, fy, dx2, roots[(j + 1) % 2]);
    if (j == 2) ahead();
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const int t = 4 * j + i;
      __m128 low;  // the floats of the certificate's ends: the weight where they agree
      __m128 high;
      if ((i == 0 || i == 3) && (j == 0 || j == 3)) {
        // The corner pair's weight, or 0 where the other corner of the pair is the nearer.
        const int pair = i == j ? 0 : 1;
        const bool upper = j == 0;  // (0, 0) or (3, 0), which the masks name
        low = upper ? _mm_and_ps(corners.nearer[pair], corners.low[pair])
                    : _mm_andnot_ps(corners.nearer[pair], corners.low[pair]);
        high = upper ? _mm_and_ps(corners.nearer[pair], corners.high[pair])
                     : _mm_andnot_ps(corners.nearer[pair], corners.high[pair]);
      } else if (i == 0 || i == 3 || j == 0 || j == 3) {
        // Taps of the outer ring lie at least 1 away in a row or a column: always on the
        // outer lobe.
        RingEnds(roots[j % 2][i], low, high);
      } else {
        InnerEnds(roots[j % 2][i], low, high);
      }
      taps.sum = _mm_add_ps(taps.sum, low);
      if (t % 2 == 0) {
        even = low;
        evenHigh = high;
        continue;
      }
      // The certificate and the magnitudes do not depend on the order of the taps: two at a
      // time.
      const __m256 pair = _mm256_set_m128(low, even);
      taps.weight[t / 2] = pair;
      taps.certain = _mm256_and_ps(
          taps.certain, _mm256_cmp_ps(pair, _mm256_set_m128(high, evenHigh), _CMP_EQ_OQ));
      // Ring weights are never positive, so a pair of them adds its magnitudes by a
      // subtraction (-0 adds +0).
      const bool ringPair = j == 0 || j == 3;
      taps.magnitudes =
          ringPair ? _mm256_sub_ps(taps.magnitudes, pair)
                   : _mm256_add_ps(taps.magnitudes, _mm256_andnot_ps(_mm256_set1_ps(-0.0f), pair));
      for (int c = 0; c < 3; ++c) {
        taps.sums[c] = _mm256_fmadd_ps(
            _mm256_cvtepi32_ps(_mm256_shuffle_epi8(planes[c], pick[i / 2])), pair, taps.sums[c]);
      }
    }
  }
}

// The bytes of the single-precision colour sums (blue, green, red in the low three bytes of
// each lane's dword), and in `settled` the lanes where the margin m, under the limit M < 8 |S|
// where it holds, shows them to be the definition's.
RECTIQ_STAGE __m128i SettledBytes(const FourTapWeights& taps, __m128 magnitude, __m128& settled) {
  const __m128 absSum = _mm_andnot_ps(_mm_set1_ps(-0.0f), taps.sum);
  const __m128 spread = _mm_div_ps(magnitude, absSum);
  const __m128 margin =
      _mm_add_ps(_mm_mul_ps(spread, _mm_set1_ps(0x1.8p-12f)), _mm_set1_ps(0x1p-12f));
  settled = _mm_cmplt_ps(magnitude, _mm_mul_ps(absSum, _mm_set1_ps(8)));
  __m128 floors[3];  // floor(A), the byte where A - m and A + m have it too
  for (int c = 0; c < 3; ++c) {
    const __m128 total = _mm_div_ps(
        _mm_add_ps(_mm256_castps256_ps128(taps.sums[c]), _mm256_extractf128_ps(taps.sums[c], 1)),
        taps.sum);
    floors[c] = _mm_floor_ps(total);
    settled = _mm_and_ps(settled, _mm_cmpeq_ps(_mm_floor_ps(_mm_sub_ps(total, margin)),
                                               _mm_floor_ps(_mm_add_ps(total, margin))));
  }
  // The clamped floors are whole numbers to 255, so b + 256 g + 65536 r is exact in single
  // precision (below 2^24).
  const auto byte = [](__m128 v) {
    return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255));
  };
  return _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(_mm_mul_ps(byte(floors[2]), _mm_set1_ps(65536)),
                                                _mm_mul_ps(byte(floors[1]), _mm_set1_ps(256))),
                                     byte(floors[0])));
}

// The pixels of the lanes in `done`; rowOfFour as SampleFourAvx2's.
template <bool rowOfFour>
RECTIQ_STAGE void StoreFourPixels(__m128i bgr, unsigned done, std::uint8_t* const* pixels) {
  if (done == 0xF && (rowOfFour || ContiguousPixels(pixels))) {
    // The usual case, as in the eight-lane kernel: four neighbours in one output row, whose 12
    // bytes go out in two stores rather than 12.
    const __m128i packed = _mm_shuffle_epi8(
        bgr, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels[0]), packed);
    const int last = _mm_extract_epi32(packed, 2);
    std::memcpy(pixels[0] + 8, &last, 4);
    return;
  }
  alignas(16) std::uint32_t values[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(values), bgr);
  StoreLanePixels(values, 4, done, pixels);
}

#undef RECTIQ_STAGE

// Four samples, one per lane; returns the lanes it wrote. rowOfFour: the caller knows the four
// pixels follow one another in one row, pixels[0] first. ahead() is called once on every path,
// halfway through the taps where there are taps: where a caller computes the next group's
// positions, their division and conversions then run under this group's last taps, after this
// group's roots have gone to the divider.
template <bool rowOfFour, typename Ahead>
__attribute__((always_inline)) inline unsigned SampleFourAvx2(const SourcePixels& source,
                                                              std::uint8_t* const* pixels,
                                                              const float* xs, const float* ys,
                                                              Ahead&& ahead) {
  const __m128 x = _mm_loadu_ps(xs);
  const __m128 y = _mm_loadu_ps(ys);
  const __m128i cx = _mm_cvttps_epi32(x);
  const __m128i cy = _mm_cvttps_epi32(y);
  alignas(16) std::int32_t first[4];
  const unsigned interior = InteriorLanes(source, x, y, cx, cy, first);
  if (interior == 0) {
    ahead();
    return 0;
  }

  // The tap offsets, exact, and the squared column offsets; each tap's squared distance is
  // then one exact addition, on the adders rather than the multiply pipes, which the roots and
  // divisions share.
  const __m256d fx = _mm256_sub_pd(_mm256_cvtps_pd(x), _mm256_cvtepi32_pd(cx));
  const __m256d fy = _mm256_sub_pd(_mm256_cvtps_pd(y), _mm256_cvtepi32_pd(cy));
  __m256d dx2[4];
  for (int i = 0; i < 4; ++i) {
    const __m256d dx = _mm256_sub_pd(_mm256_set1_pd(i - 1), fx);
    dx2[i] = _mm256_mul_pd(dx, dx);
  }
  // The first row's roots before the corners' (GCC keeps the order written).
  __m256d roots[2][4];
  RowRoots(0, fy, dx2, roots[0]);
  const CornerPairs corners = WeighCorners(x, y, cx, cy, fy, dx2);
  const int stride = 3 * source.width;
  FourTapWeights taps;
  WeighTaps(source.data, stride, first, fy, dx2, corners, roots, taps, ahead);

  // The lanes whose weights are the definition's; whether their colour sums are, the single
  // precision sums' margin or the exact sums decide.
  const __m128 magnitude = _mm_add_ps(_mm256_castps256_ps128(taps.magnitudes),
                                      _mm256_extractf128_ps(taps.magnitudes, 1));
  const __m128 certainLanes =
      _mm_and_ps(_mm256_castps256_ps128(taps.certain), _mm256_extractf128_ps(taps.certain, 1));
  const unsigned certified = interior & unsigned(_mm_movemask_ps(certainLanes));
  if (certified == 0) return 0;
  __m128 settled;
  __m128i bgr = SettledBytes(taps, magnitude, settled);
  unsigned done = certified & unsigned(_mm_movemask_ps(settled));
  if (done != certified) {
    unsigned exact;
    const __m128i exactBgr = ExactBytesAvx2(source.data, stride, first, taps.weight, magnitude,
                                            taps.sum, certified & ~done, &exact);
    bgr =
        _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(exactBgr), _mm_castsi128_ps(bgr), settled));
    done |= exact;
    if (done == 0) return 0;
  }
  StoreFourPixels<rowOfFour>(bgr, done, pixels);
  return done;
}

}  // namespace

// Positions and samples in one pass: the floats and their certificates are those of
// BicubicPositionsAvx2 in warp_rows.cpp (both take FourPositionsAvx2), and a group goes to the
// kernel only where all four are certified, so each pixel is
// the one the kernel would write from the positions array; the kernel itself leaves nothing
// for the definition to disagree with. Computing the positions in the loop that samples them
// lets their division and conversions overlap the kernel's work instead of running in a pass
// of their own, and spares the arrays of positions and pixel addresses.
int SampleRowGroupsAvx2(const SourcePixels& source, const RowPositionTerms& row, int c0, int i,
                        int n, std::uint8_t* out, unsigned* written) {
  const RowPositionsAvx2 lanes = RowPositionsInLanes(row);
  *written = 0;
  // The floats of the group at column `at` and whether all four are certified.
  const auto positions = [&](int at, __m128& ft, __m128& fs) {
    return _mm_movemask_ps(FourPositionsAvx2(lanes, c0 + at, ft, fs)) == 0xF;
  };
  if (i + 4 > n) return i;
  __m128 ft, fs;
  bool certain = positions(i, ft, fs);
  for (; i + 4 <= n; i += 4) {
    if (!certain) return i;
    alignas(16) float xs[4];
    alignas(16) float ys[4];
    _mm_store_ps(xs, ft);
    _mm_store_ps(ys, fs);
    std::uint8_t* const first = out + 3 * std::size_t(c0 + i);
    std::uint8_t* const pixels[4] = {first, first + 3, first + 6, first + 9};
    // Lanes outside the raster, or too near its edges, are not the kernel's: it leaves them.
    // The next group's positions while this group's last taps are sampled: their division and
    // conversions, a chain the next group's first taps wait on, then run under this group's
    // work rather than ahead of the next one's (at the start of this group they had delayed its
    // own roots). The same operations on the same terms, so the same floats.
    const unsigned done = SampleFourAvx2<true>(source, pixels, xs, ys, [&] {
      if (i + 8 <= n) certain = positions(i + 4, ft, fs);
    });
    if (done != 0xF) {
      *written = done;
      return i;
    }
  }
  return i;
}

int SampleManyAvx2(const SourcePixels& source, const float* xs, const float* ys,
                   std::uint8_t* const* pixels, int n, int* left) {
  return SampleManyInGroups<4>(xs, ys, pixels, n, left,
                               [&](std::uint8_t* const* four, const float* x, const float* y) {
                                 return SampleFourAvx2<false>(source, four, x, y, [] {});
                               });
}

}  // namespace rectiq::engine::bicubic
