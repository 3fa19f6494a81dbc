#include "engine/bicubic_sampler.h"

#include <cmath>

#include "engine/checked_float.h"
#include "engine/warp_kernels.h"

namespace rectiq::engine {

namespace {
constexpr float kA = -0.5f;
}

float CubicWeight(float t) {
  const Extended x = t;
  const Extended a = kA;
  Extended w = 0;
  if (x >= 0 && x <= 1) {
    w = (a + 2) * x * x * x - (a + 3) * x * x + 1;
  } else if (x > 1 && x <= 2) {
    w = a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
  }
  return static_cast<float>(w);
}

// Both passes walk the taps in the same order (rows outer, columns inner) because the weight
// sum is accumulated in single precision and the order decides its last bit.
void BicubicSample(const std::uint8_t* const* rows, const Raster& source, std::uint8_t* pixel,
                   float xs, float ys) {
  const int cx = static_cast<int>(xs);  // truncation: positions are never negative
  const int cy = static_cast<int>(ys);
  const int lastCol = source.Width() - 1;
  const int lastRow = source.Height() - 1;

  // The squared offsets repeat along rows and columns; computing each once gives the same
  // extended-precision values as computing them per tap.
  Extended dx2[4];
  Extended dy2[4];
  bool colIn[4];
  bool rowIn[4];
  for (int i = 0; i < 4; ++i) {
    const int col = cx - 1 + i;
    const int row = cy - 1 + i;
    const Extended dx = Extended(col) - xs;
    const Extended dy = Extended(row) - ys;
    dx2[i] = dx * dx;
    dy2[i] = dy * dy;
    colIn[i] = col >= 0 && col <= lastCol;
    rowIn[i] = row >= 0 && row <= lastRow;
  }

  float weight[4][4];
  float sum = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (!rowIn[j] || !colIn[i]) continue;
      const Extended d2 = dx2[i] + dy2[j];
      // At a distance of 2 or more the kernel is exactly 0, and adding or weighing by 0 changes
      // no sum: skipping the root and the kernel there leaves every bit as it was.
      if (d2 >= 4) {
        weight[j][i] = 0;
        continue;
      }
      weight[j][i] = CubicWeight(static_cast<float>(std::sqrt(d2)));
      sum += weight[j][i];
    }
  }

  Extended blue = 0;
  Extended green = 0;
  Extended red = 0;
  for (int j = 0; j < 4; ++j) {
    if (!rowIn[j]) continue;
    const std::uint8_t* row = rows[cy - 1 + j];
    for (int i = 0; i < 4; ++i) {
      if (!colIn[i] || weight[j][i] == 0) continue;
      const float w = weight[j][i] / sum;
      const std::uint8_t* p = row + 3 * (cx - 1 + i);
      blue += p[0] * Extended(w);
      green += p[1] * Extended(w);
      red += p[2] * Extended(w);
    }
  }

  auto toByte = [](Extended v) -> std::uint8_t {
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<std::uint8_t>(v);  // truncation
  };
  pixel[0] = toByte(blue);
  pixel[1] = toByte(green);
  pixel[2] = toByte(red);
}

bool BicubicSampleCertified(const std::uint8_t* const* rows, int width, int height,
                            std::uint8_t* pixel, float xs, float ys) {
  return WarpKernelsFor(CurrentWarpSimd()).sampleCertified(rows, width, height, pixel, xs, ys);
}

int BicubicSampleManyCertified(const Raster& source, const float* xs, const float* ys,
                               std::uint8_t* const* pixels, int n, int* left) {
  const WarpKernels& kernels = WarpKernelsFor(CurrentWarpSimd());
  if (kernels.sampleMany != nullptr) {
    return kernels.sampleMany({source.Row(0), source.Width(), source.Height()}, xs, ys, pixels, n,
                              left);
  }
  for (int i = 0; i < n; ++i) left[i] = i;
  return n;
}

}  // namespace rectiq::engine
