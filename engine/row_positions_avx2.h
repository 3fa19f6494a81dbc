#pragma once
// The bicubic positions of four columns with AVX2, for the warp's positions pass
// (warp_avx2.cpp) and for the four-lane kernel that computes them in its own loop
// (bicubic_avx2.cpp), both compiled for AVX2. One definition serves both: the kernel's pixels are
// those the positions array would give only while both compute the same floats and certify them
// alike. What it defines has internal linkage, as bicubic_certificates.h asks of what the
// instruction-set files read.

#include <immintrin.h>

#include "engine/row_positions.h"

namespace rectiq::engine {

namespace {

// Whether every value within `bound` of v rounds to the float f = float(v), per lane, as the
// floats of v - bound and v + bound agreeing: rounding is monotone, so every value between them
// rounds to that float as well, f included. Where CertainlyRoundsTo compares the distance with
// the half gap (15 operations a coordinate, the exponent's bits widened to double), this takes
// two additions, two conversions and one comparison. Each end is rounded to double first, but
// by at most 2^-53 (|v| + bound), far below the half of the bound that the row's map spares
// (the bound E in warp_rows.cpp is more than twice the positions' error, and at least
// 2^-48 |v|, as X is bounded by 1.01 |t| and Qabs >= |q|): each end stays beyond the
// definition's position on its side. With the bound 0 (exact affine rows, where v is the
// definition's position) both ends are v, whose float is the definition's: both round to
// nearest, ties to even, midpoints included. The same floor 2^-100 keeps positions away from
// the subnormals, where the definition's conversion fails.
inline __m128 RoundsToSameFloatAvx2(__m256d v, __m128 f, __m256d bound) {
  const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(v, bound));
  const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(v, bound));
  return _mm_and_ps(_mm_cmpeq_ps(low, high),
                    _mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), f), _mm_set1_ps(0x1p-100f)));
}

// A row's terms, each in all four lanes.
struct RowPositionsAvx2 {
  __m256d g, a, d, q, x, y, boundX, boundY;
};

inline RowPositionsAvx2 RowPositionsInLanes(const RowPositionTerms& m) {
  return {_mm256_set1_pd(m.g),      _mm256_set1_pd(m.a),     _mm256_set1_pd(m.d),
          _mm256_set1_pd(m.q),      _mm256_set1_pd(m.x),     _mm256_set1_pd(m.y),
          _mm256_set1_pd(m.boundX), _mm256_set1_pd(m.boundY)};
}

// The floats of columns c .. c + 3 in ft and fs, and per lane whether both are certified (all
// bits set) or not (none).
inline __m128 FourPositionsAvx2(const RowPositionsAvx2& m, int c, __m128& ft, __m128& fs) {
  const __m256d col = _mm256_add_pd(_mm256_set1_pd(double(c)), _mm256_set_pd(3, 2, 1, 0));
  const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1), _mm256_add_pd(_mm256_mul_pd(m.g, col), m.q));
  const __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(m.a, col), m.x), inv);
  const __m256d s = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(m.d, col), m.y), inv);
  ft = _mm256_cvtpd_ps(t);
  fs = _mm256_cvtpd_ps(s);
  return _mm_and_ps(RoundsToSameFloatAvx2(t, ft, m.boundX), RoundsToSameFloatAvx2(s, fs, m.boundY));
}

}  // namespace

}  // namespace rectiq::engine
