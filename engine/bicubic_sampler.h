#pragma once

#include <cstdint>

#include "engine/raster.h"

namespace rectiq::engine {

// Keys' cubic convolution kernel with a = -0.5, evaluated in extended precision.
float CubicWeight(float t);

// Colour at (xs, ys) from the 4 x 4 pixels around it, weighted by their straight-line distance;
// pixels outside the raster are left out and the rest renormalised. The caller guarantees
// 0 <= xs <= Width - 1 and 0 <= ys <= Height - 1. Writes blue, green, red to pixel.
void BicubicSample(const std::uint8_t* const* rows, const Raster& source, std::uint8_t* pixel,
                   float xs, float ys);

// The same colour computed in cheaper exact arithmetic: double distances, certified float
// roundings and integer colour sums. Returns false, writing nothing, where it cannot prove that
// its bytes are those of BicubicSample; the caller then asks BicubicSample.
bool BicubicSampleCertified(const std::uint8_t* const* rows, int width, int height,
                            std::uint8_t* pixel, float xs, float ys);

// The samples at (xs[i], ys[i]) for i < n, with 0 <= xs <= Width - 1 and 0 <= ys <= Height - 1,
// eight (AVX-512) or four (AVX2) at a time, one pixel per lane: writes to pixels[i] the bytes it
// proves equal to BicubicSample's, and lists in left[] (n entries) the indices it leaves to
// BicubicSampleCertified: those near the raster's edges, with a weight it cannot certify, and
// all of them without AVX2 (or below the CurrentWarpSimd() limit). Returns how many it left.
// The warp takes the same kernels from its table (warp_kernels.h).
int BicubicSampleManyCertified(const Raster& source, const float* xs, const float* ys,
                               std::uint8_t* const* pixels, int n, int* left);

}  // namespace rectiq::engine
