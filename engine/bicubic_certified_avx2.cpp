// The certified single sample with AVX2 for the taps' weights and the colour sums: compiled with
// its flags and called only where the CPU has it (warp_kernels.cpp). Every step gives the bits
// of the sample on any CPU (bicubic_certified.cpp; the proofs are in bicubic_certificates.h).
// Nothing here has external linkage but the entry point, and nothing from the standard library
// is instantiated here (see warp_kernels.h).
#include <cstring>

#include <immintrin.h>

#include "engine/bicubic_certified_sample.h"
#include "engine/warp_kernels.h"

namespace rectiq::engine::bicubic {

namespace {

// BaselineTaps::TapWeights (bicubic_certified.cpp) four taps at a time: every lane computes what it
// computes for its tap.
bool TapWeightsAvx2(const double* dx2, const double* dy2, float* r, float* weight,
                    unsigned& uncertain) {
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
double NormaliseAvx2(const float* weight, float sum, double* w) {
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
void ColourSumsAvx2(const std::uint8_t* const* rows, const int* tapRow, int firstByte,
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

struct Avx2Taps {
  static bool TapWeights(const double* dx2, const double* dy2, float* r, float* weight,
                         unsigned& uncertain) {
    return TapWeightsAvx2(dx2, dy2, r, weight, uncertain);
  }
  static double Normalise(const float* weight, float sum, double* w) {
    return NormaliseAvx2(weight, sum, w);
  }
  static bool OnePartSums(const std::uint8_t* const* rows, const int* tapRow, int firstByte,
                          const double* w, std::uint8_t* pixel) {
    ColourSumsAvx2(rows, tapRow, firstByte, w, pixel);
    return true;
  }
};

}  // namespace

bool SampleCertifiedAvx2(const std::uint8_t* const* rows, int width, int height,
                         std::uint8_t* pixel, float xs, float ys) {
  return SampleCertified<Avx2Taps>(rows, width, height, pixel, xs, ys);
}

}  // namespace rectiq::engine::bicubic
