#pragma once
// Filling one output row of the keystone warp: the extended-precision definition, and the
// certified fast path that reproduces it bit for bit.

#include <cstdint>

#include "engine/checked_float.h"
#include "engine/raster.h"
#include "engine/row_positions.h"
#include "engine/warp_kernels.h"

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
  std::int64_t singleSamples = 0;      // certified bicubic samples not taken many at a time

  WarpCounts& operator+=(const WarpCounts& o) {
    pixels += o.pixels;
    positionFallbacks += o.positionFallbacks;
    samplerFallbacks += o.samplerFallbacks;
    singleSamples += o.singleSamples;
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

  // Fills rows [first, end), row r at dstRows[r], in tiles. Where a row fails, leaves what
  // FillRow row by row leaves (the rows before it complete, it up to its failing pixel, the
  // rows after it in the band black), sets failedRow to it and rethrows.
  void FillBand(int first, int end, std::uint8_t* const* dstRows, int cols, WarpCounts& counts,
                int& failedRow) const;

 private:
  // One row's mapping in double and its error bound (see warp_rows.cpp).
  struct RowMap {
    double q, x, y;  // the row's terms of the denominator and numerators
    double boundX, boundY;
    bool ok;  // certified: no pole, bounds small enough
  };

  RowMap MapRow(int row, int cols) const;
  // The row's terms for the position kernels.
  RowPositionTerms TermsOf(const RowMap& m) const;
  void FillRowExtended(int row, std::uint8_t* out, int cols, int firstCol) const;
  void FillRowCertified(int row, std::uint8_t* out, int cols, WarpCounts& counts) const;
  void FillTiles(int first, int end, std::uint8_t* const* dstRows, int cols,
                 WarpCounts& counts) const;
  void FillChunk(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                 WarpCounts& counts) const;
  void FillBicubicFused(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                        WarpCounts& counts) const;
  bool FusesNearest(const RowMap& m) const;
  void FillNearestFused(int row, const RowMap& m, std::uint8_t* out, int c0, int n,
                        WarpCounts& counts) const;
  void FillNearestPixels(int row, const std::int32_t* state, const std::int32_t* srcX,
                         const std::int32_t* srcY, std::uint8_t* out, int c0, int n,
                         WarpCounts& counts) const;
  void Sample(float xs, float ys, std::uint8_t* out, WarpCounts* counts) const;
  void SampleCertain(const float* xs, const float* ys, std::uint8_t* out, int n,
                     WarpCounts& counts) const;
  // Positions inside the raster: the many-lane sampler, then one by one what it leaves.
  void SampleInside(const float* xs, const float* ys, std::uint8_t* const* pixels, int n, int* left,
                    WarpCounts& counts) const;

  MapCoefficients k_;
  double ad_, bd_, cd_, dd_, ed_, fd_, gd_, hd_;  // the coefficients rounded to double
  const Raster& source_;
  const std::uint8_t* const* srcRows_;
  bool bicubic_;
  bool certified_;
  bool exactAffine_;  // the double evaluation is exact (see IsExactAffine)
  // The kernels of the instruction-set level current when the warp began.
  const WarpKernels& kernels_;
  SourcePixels pixels_;
  float lastX_, lastY_;
};

}  // namespace rectiq::engine
