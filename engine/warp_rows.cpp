#include "engine/warp_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/bicubic_sampler.h"
#include "engine/errors.h"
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
constexpr int kTileCols = 128;  // nearest: the level's own (WarpKernels::nearestTileCols)
constexpr double kMapBoundScale = 0x1p-48;
constexpr double kMaxPosition = 0x1p60;   // floats overflow only far beyond
constexpr double kMaxMapBound = 0x1p-10;  // keeps a bounded position within a pixel's reach
constexpr double kMaxPoleRatio = 0x1p40;  // Qabs / |q|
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

// For the columns c0 .. c0 + n - 1 of a row: distances from the nearest integer (x, then y)
// that certify every position in [0, last] among them. The lane's own test wants more than
// bound + (|k| + 1) 2^-22; here |k| is bounded once for all: x_ext is monotone along the row
// and each t within bound / 2 of it (an exact row's t is x_ext), so every t lies below the
// larger end's plus bound < 2^-10, and its k below that plus 1/2 (and, inside, not above
// last). As each rounding is monotone, a distance beyond this need is beyond the lane's own:
// the lanes certified are among those NearestPositions certifies. Over a tile's 256 columns
// the need grows by some 2^-14 of a pixel, which turns next to no certain group over to the
// pixel-by-pixel loop.
NearestNeeds NearestNeedsFor(const RowPositionTerms& m, int c0, int n) {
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
      kernels_(WarpKernelsFor(CurrentWarpSimd())),
      pixels_{source.Row(0), source.Width(), source.Height()},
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
    const int tileCols = bicubic_ ? kTileCols : kernels_.nearestTileCols;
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
        kernels_.sampleCertified(srcRows_, source_.Width(), source_.Height(), out, xs, ys)) {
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

// Every position certain: the samples inside the raster by the many-lane kernel, the rest one by
// one. Each pixel's bytes depend only on its position, so the order does not matter.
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
  int leftCount = n;
  if (kernels_.sampleMany != nullptr) {
    leftCount = kernels_.sampleMany(pixels_, xs, ys, pixels, n, left);
  } else {
    for (int i = 0; i < n; ++i) left[i] = i;
  }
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
  if (bicubic_ && kernels_.bicubicRowGroups != nullptr) {
    FillBicubicFused(row, m, out, c0, n, counts);
  } else if (bicubic_) {
    if (kernels_.bicubicPositions(TermsOf(m), c0, n, xs, ys, state)) {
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
    kernels_.nearestPositions(TermsOf(m), c0, n, state, srcX, srcY);
    const int i =
        kernels_.copyNearest == nullptr
            ? 0
            : kernels_.copyNearest(pixels_, state, srcX, srcY, n, out + 3 * std::size_t(c0));
    FillNearestPixels(row, state + i, srcX + i, srcY + i, out, c0 + i, n - i, counts);
  }
}

RowPositionTerms RowWarper::TermsOf(const RowMap& m) const {
  return {gd_, ad_, dd_, m.q, m.x, m.y, m.boundX, m.boundY, double(lastX_), double(lastY_)};
}

// Bicubic where the level fuses it (WarpKernels::bicubicRowGroups): columns c0 .. c0 + n - 1,
// positions and samples in one pass for the groups of four that are certain and that the kernel
// writes whole; a group it stops at (and the last few columns) pixel by pixel in column order as
// above, so that a failing position still leaves the pixels after it untouched, and the kernel's
// groups resume after it.
void RowWarper::FillBicubicFused(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                                 WarpCounts& counts) const {
  const RowPositionTerms terms = TermsOf(m);
  int i = 0;
  while (true) {
    unsigned written;
    i = kernels_.bicubicRowGroups(pixels_, terms, c0, i, n, out, &written);
    const int left = std::min(4, n - i);
    if (left == 0) break;
    // The same floats and states as the kernel's pass computed for this group.
    alignas(16) float xs[4];
    alignas(16) float ys[4];
    alignas(16) std::int32_t state[4];
    kernels_.bicubicPositions(terms, c0 + i, left, xs, ys, state);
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

// Nearest where the level fuses it (WarpKernels::nearestGroups), for a row with bounds above 0
// or an exact row (both 0; one of them alone 0 is left to the arrays): positions and copy in
// one pass.
bool RowWarper::FusesNearest(const RowMap& m) const {
  return !bicubic_ && kernels_.nearestGroups[0] != nullptr &&
         ((m.boundX > 0 && m.boundY > 0) || (m.boundX == 0 && m.boundY == 0));
}

// Columns c0 .. c0 + n - 1 (any count) of a row that FusesNearest: the groups of eight that are
// all certain and inside in registers, the rest pixel by pixel in column order.
void RowWarper::FillNearestFused(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                                 WarpCounts& counts) const {
  const RowPositionTerms nearest = TermsOf(m);
  const NearestNeeds need = NearestNeedsFor(nearest, c0, n);
  const auto groups = kernels_.nearestGroups[m.boundX == 0 ? 1 : 0];
  alignas(32) std::int32_t state[8];
  alignas(32) std::int32_t srcX[8];
  alignas(32) std::int32_t srcY[8];
  int i = 0;
  while (true) {
    i = groups(nearest, c0, i, n, need, pixels_, out);
    const int left = std::min(8, n - i);
    if (left == 0) break;
    // A group left to the pixel-by-pixel loop, or the last few columns.
    kernels_.nearestPositions(nearest, c0 + i, left, state, srcX, srcY);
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
