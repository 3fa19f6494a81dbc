#pragma once
// What the certified bicubic samplers share, for the engine's sampler files alone: why their
// bytes are those of the definition (the proofs each kernel's comments refer to), the bounds
// those proofs give, and the steps both many-lane kernels take alike. The kernels live one
// instruction set to a file (bicubic_avx2.cpp, bicubic_avx512.cpp, bicubic_certified_avx2.cpp),
// each compiled with its set's flags and called only where the CPU has it (warp_kernels.cpp
// chooses).
//
// Those files read this header too: whatever it defines has internal linkage, so that no copy
// compiled with their instructions can stand in, at link time, for a baseline file's copy.

#include <cstdint>

#include "engine/warp_kernels.h"

namespace rectiq::engine::bicubic {

// The certified single sample (bicubic_certified.cpp). Why each step gives the bits of the
// definition (BicubicSample):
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
//
// The many-lane kernels (bicubic_avx2.cpp: four pixels at a time, bicubic_avx512.cpp: eight),
// one pixel per lane, in the tap order of the definition; what differs from the single sample
// above, and why it gives the same bits:
//
// Tap offsets. For xs >= 1, f = xs - trunc(xs) is exact and every offset (i - 1) - f is a
// multiple of 2^-23 below 3 in magnitude: 25 bits, so its square and the squared distance are
// exact in double as above.
//
// Root. The double root rounds to the float of the extended root unless it is a float midpoint
// m (see the single sample), and here it is one only where d2 = m^2 exactly, which both round alike
// (the exact root is m in both, and ties go to even). Otherwise: m has 25 significant bits, so with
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
// bound (below). A weight of exactly 0 (distance 1, and 2 or more) is
// exact in both and takes the bound 0. A lane with any other tap not so certified is left to
// the single sample, which takes the extended kernel for that tap. The fused operations change
// no byte: only their error bound matters here.
//
// Colour sums. In one exact part, or in two where some weight is small, or left to the single
// sample where one is tiny, as below; the four-lane kernel first tries single precision with a
// bound on its error, and takes the exact parts only where that bound cannot settle a byte.
//
// Positions. The four-lane kernel may also take its positions from a row's terms
// (SampleRowGroupsAvx2) rather than from arrays: the same double operations as the warp's AVX2
// positions, so the same floats, and a group is sampled only where all four are certified the
// way those positions are (engine/warp_rows.cpp has the map's bound and the certificate). The
// kernel receives exactly the floats it would have read from the arrays; what it does with
// them is unchanged.
//
// Two steps both many-lane kernels take:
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
// Halving the kernel. The four-lane kernel forms p = (2 - x)^2 (1 - x) with one rounding, and
// its ends from p (0.5 + 2^-50) and p (0.5 - 2^-50): 1 - x is exact as 0.5 - 0.5 x was, halving
// is exact so far from the subnormals (|p| > 2^-47), and the rounding commutes with it, so p is
// exactly 2 w, bit for bit the weight doubled, and each end is the same exact value before its
// one rounding as with w (1 +/- 2^-49): every end, and so every byte, is as before.
//
// The smallest ring weight. A nonzero one has x in (1, 2) as a float, so 2 - x >= 2^-23 and
// 0.5 x - 0.5 >= 2^-24, and (2 - x)^2 (0.5 x - 0.5) is at least about 2^-47 (at the ends of the
// interval; the product of a falling square and a rising line has no smaller minimum between),
// so |w| > 2^-48. There |w| 2^12 > 2^-36 exceeds the bound b (below 2^-48 for |w| <= 1): the
// minimum of b and |w| 2^12 is b for a nonzero weight and 0 for a zero one, the bound 0 without
// a mask.
//
// The ends in one rounding. For a ring weight w <= 0 the four-lane kernel forms w - b and w + b
// as w (1 + 2^-49) - f and w (1 - 2^-49) + f (f = 2^-58, or 0 where w = 0), each one fused
// operation: exactly w -/+ b before a single rounding of at most 2^-53 of the result (about |w|,
// or 2^-58 where w is tiny), so each end still lies beyond the definition's distance from w
// (2^-52 |w| + 2^-61) on its side, and the test of both ends' floats holds as above.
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
//
// Colour sums in single precision (the four-lane kernel). Where the weights are the
// definition's, its byte is that of its extended sum E of the terms b q (each exact), clamped
// and truncated; E lies within 16 x 2^-64 B (2^-53 were Extended a double) of the exact sum
// v = sum b q, with B = 255 sum |q| bounding every partial sum: whatever the smallest weight,
// so this needs none of the tests above on it. The kernel forms a float A instead, from the
// weights w before their normalisation: fused multiply-adds of the exact float b (a byte) by w,
// taps 2 k and 2 k + 1 in the two halves of a register (two chains of eight), one addition of
// the halves, and one division of that sum F by S. With W = sum |w|, every exact intermediate
// of F is a partial sum of the |b w|, at most 255 W, plus the errors before it, and each of the
// 17 roundings moves it by at most 2^-24 of its result (the subnormals' absolute 2^-150 is far
// below the margins here): |F - T| < 17 x 2^-24 x 255 W (1 + 2^-19) for T = sum b w. The
// division adds at most 2^-24 |F / S|, and T / S lies within 255 x 2^-24 W / |S| of v, as each
// q = fl(w / S) lies within 2^-24 |w / S| of w / S. So |A - v| < 19 x 2^-24 x 255 W / |S|
// (1 + 2^-19) < 2^-11.75 W / |S|. With M the float sum of the weights' magnitudes (16 terms, 9
// roundings: at least (1 - 2^-20) W), |A - v| < 2^-11.75 M / |S| (1 + 2^-18), less
// than fl(M / |S|) 1.5 2^-12 = 2^-11.4 fl(M / |S|). Where M < 8 |S|, 255 W / |S| < 2041,
// |A| < 2^11, and with B <= 255 W / |S| (1 + 2^-24)
// |v - E| < 2^-38, so A - m and A + m, with m = fl(M / |S|) 1.5 2^-12 + 2^-12 (rounded), round
// by at most 2^-13 each, less than the 2^-12 added by more than 2^-38: fl(A - m) <= E <=
// fl(A + m). Where both have the same floor k, E lies in [k, k + 1), so k is floor(A) and the
// byte is k clamped to [0, 255] (E < 0 has k <= -1 and gives 0, E > 255 has k >= 255 and
// gives 255). Lanes with M >= 8 |S| or two different floors (some lane in about one group in 40
// on a photograph's keystone warp) take the exact sums above, with their tests on the smallest
// weight, or the single sample.

namespace {

// The single sample's bounds on the double kernel's distance from the extended one.
constexpr double kKernelBoundInner = 0x1p-50;
constexpr double kKernelBoundOuter = 0x1p-48;

// The lanes' doubles rounded to float precision, to nearest with ties to even, and kept as
// doubles: what converting to float and back gives, for the positive doubles whose float is
// normal (the kernels' roots, 0 or at least 2^-23), in integer operations on the bits instead
// of two conversions, which the kernels' other conversions keep busy. Adding 2^28 - 1 plus the
// last bit that stays (ties to even), then clearing the 29 bits a float does not have, rounds
// the significand; a carry out of it steps the exponent, as the rounding does. (A double is a
// float midpoint where these bits are 2^28 alone.)
constexpr std::int64_t kBelowFloat = (std::int64_t{1} << 29) - 1;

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

// All n samples, kLanes at a time by sampleGroup(pixels, xs, ys), which returns the lanes it
// wrote: lists in left[] those it leaves and returns their count. The last few go as one group
// whose unused lanes repeat the first and write the same bytes.
template <int kLanes, typename SampleGroup>
inline int SampleManyInGroups(const float* xs, const float* ys, std::uint8_t* const* pixels, int n,
                              int* left, SampleGroup sampleGroup) {
  constexpr unsigned kAllLanes = (1u << kLanes) - 1;
  int leftCount = 0;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const unsigned done = sampleGroup(pixels + i, xs + i, ys + i);
    for (unsigned rest = ~done & kAllLanes; rest != 0; rest &= rest - 1) {
      left[leftCount++] = i + __builtin_ctz(rest);
    }
  }
  for (; i < n; i += kLanes) {
    const int lanes = n - i < kLanes ? n - i : kLanes;
    alignas(32) float groupX[kLanes];
    alignas(32) float groupY[kLanes];
    std::uint8_t* groupPixels[kLanes];
    for (int p = 0; p < kLanes; ++p) {
      const int q = i + (p < lanes ? p : 0);
      groupX[p] = xs[q];
      groupY[p] = ys[q];
      groupPixels[p] = pixels[q];
    }
    const unsigned done = sampleGroup(groupPixels, groupX, groupY);
    for (int p = 0; p < lanes; ++p) {
      if ((done & (1u << p)) == 0) left[leftCount++] = i + p;
    }
  }
  return leftCount;
}

}  // namespace

}  // namespace rectiq::engine::bicubic
