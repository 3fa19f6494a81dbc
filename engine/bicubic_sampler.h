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

// Four samples at once, for positions with 0 <= xs <= Width - 1 and 0 <= ys <= Height - 1:
// returns a mask of the lanes (bit p for xs[p], ys[p]) whose bytes it wrote to pixels[p], each
// proven equal to BicubicSample's. The other lanes are left to BicubicSampleCertified: those
// near the raster's edges, with a weight it cannot certify, and all four without AVX2.
unsigned BicubicSampleFourCertified(const Raster& source, std::uint8_t* const* pixels,
                                    const float* xs, const float* ys);

}  // namespace rectiq::engine
