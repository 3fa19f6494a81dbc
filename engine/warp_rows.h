#pragma once
// Filling one output row of the keystone warp: the extended-precision definition, and the
// certified fast path that reproduces it bit for bit.

#include <cstdint>

#include "engine/checked_float.h"
#include "engine/raster.h"

namespace rectiq::engine {

// The projective map of the output rectangle onto the corner set: output pixel (col, row) comes
// from ((a col + b row + c) / q, (d col + e row + f) / q) with q = g col + h row + 1.
struct MapCoefficients {
  Extended a, b, c, d, e, f, g, h;
};

// How the pixels of a warp were computed: inside the source by the fast path, or (position or
// colour) by the extended definition.
struct WarpCounts {
  std::int64_t pixels = 0;
  std::int64_t positionFallbacks = 0;  // the mapping could not be certified
  std::int64_t samplerFallbacks = 0;   // the bicubic sample could not be certified

  WarpCounts& operator+=(const WarpCounts& o) {
    pixels += o.pixels;
    positionFallbacks += o.positionFallbacks;
    samplerFallbacks += o.samplerFallbacks;
    return *this;
  }
};

class RowWarper {
 public:
  // srcRows holds the start of every source row; `certified` chooses the fast path.
  RowWarper(const MapCoefficients& k, const Raster& source, const std::uint8_t* const* srcRows,
            bool bicubic, bool certified);

  // Fills `cols` pixels of output row `row` at `out`. Throws FloatError where the definition
  // does, after writing the pixels before the failing one.
  void FillRow(int row, std::uint8_t* out, int cols, WarpCounts& counts) const;

 private:
  void FillRowExtended(int row, std::uint8_t* out, int cols, int firstCol) const;
  void FillRowCertified(int row, std::uint8_t* out, int cols, WarpCounts& counts) const;
  void Sample(float xs, float ys, std::uint8_t* out, WarpCounts* counts) const;
  void SampleCertain(const float* xs, const float* ys, std::uint8_t* out, int n,
                     WarpCounts& counts) const;

  MapCoefficients k_;
  double ad_, bd_, cd_, dd_, ed_, fd_, gd_, hd_;  // the coefficients rounded to double
  const Raster& source_;
  const std::uint8_t* const* srcRows_;
  bool bicubic_;
  bool certified_;
  bool exactAffine_;  // the double evaluation is exact (see IsExactAffine)
  float lastX_, lastY_;
};

}  // namespace rectiq::engine
