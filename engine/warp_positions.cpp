// The source positions of a row's columns in double, certified as warp_rows.cpp derives: the
// kernels of CPUs without AVX2, and the last few columns of the vector ones.
#include <algorithm>
#include <cmath>

#include "engine/float_rounding.h"
#include "engine/warp_kernels.h"

namespace rectiq::engine {

// Decides each column on its own: state 1 copies source pixel (srcX, srcY), 0 is black, and 2
// sends the column to FillRowExtended.
void NearestPositions(const RowPositionTerms& m, int c0, int n, std::int32_t* state,
                      std::int32_t* srcX, std::int32_t* srcY) {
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
    // With boundX 0, t = 7.3 passes because 0.3 exceeds 8 * 2^-22, about 1.9e-6; t = 7.000001
    // fails, yet exactly 7 passes, as an exact row has no error that could cross the integer.
    const bool okX = farX || std::fabs(t - kx) > m.boundX + (std::fabs(kx) + 1) * 0x1p-22 ||
                     (m.boundX == 0 && t == kx);
    const bool okY = farY || std::fabs(s - ky) > m.boundY + (std::fabs(ky) + 1) * 0x1p-22 ||
                     (m.boundY == 0 && s == ky);
    const bool outside = t < 0 || t > m.lastX || s < 0 || s > m.lastY;
    // Clamped before the cast, since an outside t can exceed the int32 range.
    srcX[i] = static_cast<std::int32_t>(std::min(std::max(t, 0.0), m.lastX));
    srcY[i] = static_cast<std::int32_t>(std::min(std::max(s, 0.0), m.lastY));
    // Doubt on either axis gives 2, even where the other axis alone makes the pixel black.
    state[i] = okX && okY ? (outside ? 0 : 1) : 2;
  }
}

// Leaves the raster test to the samplers, so state is never 0 here. True means at least one column
// is 2; on false FillChunk ignores the states and hands the whole chunk to SampleCertain.
bool BicubicPositions(const RowPositionTerms& m, int c0, int n, float* xs, float* ys,
                      std::int32_t* state) {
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

}  // namespace rectiq::engine
