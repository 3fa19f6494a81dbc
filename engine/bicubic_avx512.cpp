// The eight-lane kernel of the certified bicubic sample: AVX-512 F, VL, BW and DQ (with AVX2 and
// FMA), compiled with their flags and called only where the CPU has them; VBMI where it has that
// too. Doubles in 512-bit vectors, floats in 256-bit ones: every lane performs the operations of
// the four-lane kernel's lanes (bicubic_avx2.cpp), in the same order, so every argument of
// bicubic_certificates.h holds lane by lane. Nothing here has external linkage but the entry
// points, and nothing from the standard library is instantiated here.
#include <cstring>

#include "engine/avx512_intrinsics.h"
#include "engine/bicubic_certificates.h"

namespace rectiq::engine::bicubic {

namespace {

inline __m512d RoundedToFloatAvx512(__m512d v) {
  const __m512i bits = _mm512_castpd_si512(v);
  const __m512i odd = _mm512_and_si512(_mm512_srli_epi64(bits, 29), _mm512_set1_epi64(1));
  return _mm512_castsi512_pd(_mm512_andnot_si512(
      _mm512_set1_epi64(kBelowFloat),
      _mm512_add_epi64(_mm512_add_epi64(bits, _mm512_set1_epi64(kBelowFloat >> 1)), odd)));
}

// One tap row of eight lanes as loaded: the 16 bytes at row + first[p] for lane p (the 12 of the
// row's four taps, blue, green, red of each, and four more), in the 128-bit lane p % 4 of
// tables[p / 4].
inline void TapRowTablesAvx512(const std::uint8_t* row, const std::int32_t* first,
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
inline void TapRowBytesAvx512(const std::uint8_t* row, const std::int32_t* first, __m512i* pairs) {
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
inline __m512d TapByteAvx512(const __m512i* pairs, int j) {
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
inline __m512d TapByteVbmi(const __m512i* tables, int j) {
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
inline void TapRowAvx512(const std::uint8_t* row, const std::int32_t* first, __m512i* bytes) {
  if constexpr (kVbmi) {
    TapRowTablesAvx512(row, first, bytes);
  } else {
    TapRowBytesAvx512(row, first, bytes);
  }
}

template <bool kVbmi>
inline __m512d TapColourAvx512(const __m512i* bytes, int j) {
  if constexpr (kVbmi) {
    return TapByteVbmi(bytes, j);
  } else {
    return TapByteAvx512(bytes, j);
  }
}

// Whether the eight pixels follow one another in one row, pixels[0] first.
inline bool ContiguousPixels(std::uint8_t* const* pixels) {
  static_assert(sizeof(std::uint8_t*) == 8);
  const __m512i at = _mm512_loadu_si512(pixels);
  const __m512i expected =
      _mm512_add_epi64(_mm512_set1_epi64(reinterpret_cast<std::int64_t>(pixels[0])),
                       _mm512_setr_epi64(0, 3, 6, 9, 12, 15, 18, 21));
  return _mm512_cmpeq_epi64_mask(at, expected) == 0xFF;
}

// The kernel's stages, each force-inlined into SampleEightAvx512 so that their values stay in
// registers as in one function.
#define RECTIQ_STAGE __attribute__((always_inline)) inline

// The lanes the kernel samples: positions of at least 1 whose taps, each read as 16 bytes from
// its tap row's first (4 more than the taps), lie inside the raster. Their first taps' byte
// offsets go to first[]; lanes not sampled take a sampled lane's, so that every read is inside.
RECTIQ_STAGE unsigned InteriorLanes(const SourcePixels& source, __m256 x, __m256 y, __m256i cx,
                                    __m256i cy, std::int32_t* first) {
  const __m256i lastCx = _mm256_set1_epi32(source.width - 3);
  const __m256i lastCy = _mm256_set1_epi32(source.height - 3);
  const __m256i outside = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpgt_epi32(cx, lastCx), _mm256_cmpgt_epi32(cy, lastCy)),
      _mm256_and_si256(_mm256_cmpgt_epi32(cx, _mm256_set1_epi32(source.width - 5)),
                       _mm256_cmpeq_epi32(cy, lastCy)));
  const __m256 fromOne = _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(1), _CMP_GE_OQ),
                                       _mm256_cmp_ps(y, _mm256_set1_ps(1), _CMP_GE_OQ));
  const unsigned interior =
      unsigned(_mm256_movemask_ps(_mm256_andnot_ps(_mm256_castsi256_ps(outside), fromOne)));
  if (interior == 0) return 0;
  _mm256_store_si256(reinterpret_cast<__m256i*>(first),
                     _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(cy, _mm256_set1_epi32(1)),
                                                         _mm256_set1_epi32(3 * source.width)),
                                      _mm256_mullo_epi32(_mm256_sub_epi32(cx, _mm256_set1_epi32(1)),
                                                         _mm256_set1_epi32(3))));
  const int sampled = __builtin_ctz(interior);
  for (int p = 0; p < 8; ++p) {
    if ((interior & (1u << p)) == 0) first[p] = first[sampled];
  }
  return interior;
}

// The sixteen taps' weights of eight lanes, before normalisation, as the certificate's lower
// ends, with what the later stages need of them.
struct EightTapWeights {
  __m512 weight[8];   // taps 2 k (lower eight lanes) and 2 k + 1
  __mmask16 certain;  // per lane and tap pair: both ends of the certificate round alike
  __m256 sum;         // in tap order, as the definition adds them
  __m512 magnitude;   // of the weights, per tap pair
  __m512 smallest;    // the nonzero weights' smallest magnitude, per tap pair
};

// Roots, kernel and certificate of every tap, from the exact squared offsets. Taps 2 k and
// 2 k + 1 share 16 lanes (tap 2 k in the lower eight) wherever the order does not matter: the
// certificate, the magnitudes' sum and minimum, and the divisions later. The weight sum alone
// is accumulated tap by tap.
RECTIQ_STAGE void WeighTaps(const __m512d* dx2, const __m512d* dy2, EightTapWeights& taps) {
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
  taps.certain = 0xFFFF;
  taps.sum = _mm256_setzero_ps();
  taps.magnitude = _mm512_setzero_ps();
  taps.smallest = _mm512_set1_ps(__builtin_huge_valf());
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
    taps.sum = _mm256_add_ps(taps.sum, low);
    if (t % 2 == 0) {
      evenLow = low;
      evenHigh = high;
      continue;
    }
    const __m512 lows = _mm512_insertf32x8(_mm512_castps256_ps512(evenLow), low, 1);
    const __m512 highs = _mm512_insertf32x8(_mm512_castps256_ps512(evenHigh), high, 1);
    taps.certain &= _mm512_cmp_ps_mask(lows, highs, _CMP_EQ_OQ);
    taps.weight[t / 2] = lows;
    const __m512 m = _mm512_abs_ps(lows);
    taps.magnitude = _mm512_add_ps(taps.magnitude, m);
    taps.smallest = _mm512_mask_min_ps(
        taps.smallest, _mm512_cmp_ps_mask(m, _mm512_setzero_ps(), _CMP_GT_OQ), taps.smallest, m);
  }
}

// The lanes' colour bytes, one lane per pixel.
struct EightPixelBytes {
  __m256i b, g, r;
};

// The exact colour sums in one part (every lane's nonzero weights large), truncated to bytes.
template <bool kVbmi>
RECTIQ_STAGE EightPixelBytes OnePartBytes(const std::uint8_t* data, int stride,
                                          const std::int32_t* first, const EightTapWeights& taps,
                                          __m512 divisor) {
  const __m512d zero = _mm512_setzero_pd();
  __m512d blue = zero, green = zero, red = zero;
  __m512i tapBytes[6];
#pragma GCC unroll 16
  for (int t = 0; t < 16; ++t) {
    if (t % 4 == 0) TapRowAvx512<kVbmi>(data + (t / 4) * stride, first, tapBytes);
    const __m512 pair = _mm512_div_ps(taps.weight[t / 2], divisor);
    const __m512d w = _mm512_cvtps_pd(t % 2 == 0 ? _mm512_castps512_ps256(pair)
                                                 : _mm512_extractf32x8_ps(pair, 1));
    const int byte = 3 * (t % 4);
    // byte x weight is exact (32 bits), so fusing it with the exact sum changes nothing.
    blue = _mm512_fmadd_pd(TapColourAvx512<kVbmi>(tapBytes, byte), w, blue);
    green = _mm512_fmadd_pd(TapColourAvx512<kVbmi>(tapBytes, byte + 1), w, green);
    red = _mm512_fmadd_pd(TapColourAvx512<kVbmi>(tapBytes, byte + 2), w, red);
  }
  const auto truncated = [](__m512d v) {
    const __m512d clamped = _mm512_min_pd(
        _mm512_max_pd(_mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                      _mm512_setzero_pd()),
        _mm512_set1_pd(255));
    return _mm512_cvttpd_epi32(clamped);
  };
  return {truncated(blue), truncated(green), truncated(red)};
}

// The exact colour sums in two parts, the large weights' and the small ones' (masked fused
// multiply-adds side by side), and TruncatedByte's carry lane by lane.
template <bool kVbmi>
RECTIQ_STAGE EightPixelBytes TwoPartBytes(const std::uint8_t* data, int stride,
                                          const std::int32_t* first, const EightTapWeights& taps,
                                          __m512 divisor, __m512 largeTwice) {
  const __m512d zero = _mm512_setzero_pd();
  __m512d blue = zero, green = zero, red = zero;
  __m512d blueSmall = zero, greenSmall = zero, redSmall = zero;
  __m512i tapBytes[6];
#pragma GCC unroll 16
  for (int t = 0; t < 16; ++t) {
    if (t % 4 == 0) TapRowAvx512<kVbmi>(data + (t / 4) * stride, first, tapBytes);
    const __m512 pair = _mm512_div_ps(taps.weight[t / 2], divisor);
    const __m512d w = _mm512_cvtps_pd(t % 2 == 0 ? _mm512_castps512_ps256(pair)
                                                 : _mm512_extractf32x8_ps(pair, 1));
    const __mmask16 largePair =
        _mm512_cmp_ps_mask(_mm512_abs_ps(taps.weight[t / 2]), largeTwice, _CMP_GT_OQ);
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
  const auto truncated = [](__m512d large, __m512d small) {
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
  return {truncated(blue, blueSmall), truncated(green, greenSmall), truncated(red, redSmall)};
}

// The pixels of the lanes in `done`.
RECTIQ_STAGE void StoreEightPixels(const EightPixelBytes& bytes, unsigned done,
                                   std::uint8_t* const* pixels) {
  // Blue, green, red in the low three bytes of each lane's dword.
  const __m256i bgr = _mm256_or_si256(
      bytes.b, _mm256_or_si256(_mm256_slli_epi32(bytes.g, 8), _mm256_slli_epi32(bytes.r, 16)));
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
    return;
  }
  alignas(32) std::uint32_t values[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), bgr);
  StoreLanePixels(values, 8, done, pixels);
}

#undef RECTIQ_STAGE

// Eight samples, one per lane; returns the lanes it wrote.
template <bool kVbmi>
inline unsigned SampleEightAvx512(const SourcePixels& source, std::uint8_t* const* pixels,
                                  const float* xs, const float* ys) {
  const __m256 x = _mm256_loadu_ps(xs);
  const __m256 y = _mm256_loadu_ps(ys);
  const __m256i cx = _mm256_cvttps_epi32(x);
  const __m256i cy = _mm256_cvttps_epi32(y);
  alignas(32) std::int32_t first[8];
  const unsigned interior = InteriorLanes(source, x, y, cx, cy, first);
  if (interior == 0) return 0;

  // The tap offsets, exact (bicubic_certificates.h), and their squares.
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
  EightTapWeights taps;
  WeighTaps(dx2, dy2, taps);

  // One exact part for the colour sums, two, or the single sample: bicubic_certificates.h,
  // colour sums in two parts, from the weights before normalisation.
  const __m256 magnitudes = _mm256_add_ps(_mm512_castps512_ps256(taps.magnitude),
                                          _mm512_extractf32x8_ps(taps.magnitude, 1));
  const __m256 smallestOfAll = _mm256_min_ps(_mm512_castps512_ps256(taps.smallest),
                                             _mm512_extractf32x8_ps(taps.smallest, 1));
  const __m256 large = _mm256_mul_ps(magnitudes, _mm256_set1_ps(255 * 0x1p-29f * (1 + 0x1p-16f)));
  const __mmask8 bounded =
      _mm256_cmp_ps_mask(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), taps.sum),
                         _mm256_mul_ps(large, _mm256_set1_ps(0x1p13f)), _CMP_GT_OQ);
  const __mmask8 onePart = _mm256_cmp_ps_mask(smallestOfAll, large, _CMP_GT_OQ);
  const __mmask8 twoParts =
      _mm256_cmp_ps_mask(smallestOfAll, _mm256_mul_ps(large, _mm256_set1_ps(0x1p-11f)), _CMP_GT_OQ);
  const unsigned done = interior & (taps.certain & (taps.certain >> 8)) & bounded & twoParts;
  if (done == 0) return 0;

  // Two taps per division: a 512-bit division costs about as much as a 256-bit one.
  const __m512 divisor = _mm512_insertf32x8(_mm512_castps256_ps512(taps.sum), taps.sum, 1);
  const int stride = 3 * source.width;
  const EightPixelBytes bytes =
      (done & ~onePart) == 0
          ? OnePartBytes<kVbmi>(source.data, stride, first, taps, divisor)
          : TwoPartBytes<kVbmi>(source.data, stride, first, taps, divisor,
                                _mm512_insertf32x8(_mm512_castps256_ps512(large), large, 1));
  StoreEightPixels(bytes, done, pixels);
  return done;
}

template <bool kVbmi>
int SampleManyEight(const SourcePixels& source, const float* xs, const float* ys,
                    std::uint8_t* const* pixels, int n, int* left) {
  return SampleManyInGroups<8>(xs, ys, pixels, n, left,
                               [&](std::uint8_t* const* eight, const float* x, const float* y) {
                                 return SampleEightAvx512<kVbmi>(source, eight, x, y);
                               });
}

}  // namespace

int SampleManyAvx512(const SourcePixels& source, const float* xs, const float* ys,
                     std::uint8_t* const* pixels, int n, int* left) {
  return SampleManyEight<false>(source, xs, ys, pixels, n, left);
}

int SampleManyAvx512Vbmi(const SourcePixels& source, const float* xs, const float* ys,
                         std::uint8_t* const* pixels, int n, int* left) {
  return SampleManyEight<true>(source, xs, ys, pixels, n, left);
}

}  // namespace rectiq::engine::bicubic
