#include "engine/keystone_warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/checked_float.h"
#include "engine/corner_matching.h"
#include "engine/float_environment.h"
#include "engine/row_bands.h"
#include "engine/size_estimate.h"

namespace rectiq::engine {

namespace {

// The projective map of the output rectangle [0, W] x [0, H] onto the corner set, with the
// divisions by W and H folded in.
MapCoefficients MapCoefficientsFor(const PixelQuad& p, std::int32_t W, std::int32_t H) {
  const std::int64_t x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
  const std::int64_t x2 = p[2].x, y2 = p[2].y, x3 = p[3].x, y3 = p[3].y;
  const std::int64_t sx = x0 - x1 + x2 - x3;
  const std::int64_t sy = y0 - y1 + y2 - y3;
  const std::int64_t dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  const Extended D = Extended(dx1) * Extended(dy2) - Extended(dx2) * Extended(dy1);
  MapCoefficients k;
  k.g = CheckedDivide(Extended(sx) * dy2 - Extended(dx2) * sy, D * W);
  k.h = CheckedDivide(Extended(dx1) * sy - Extended(sx) * dy1, D * H);
  k.a = x1 * k.g + CheckedDivide(Extended(x1 - x0), W);
  k.b = x3 * k.h + CheckedDivide(Extended(x3 - x0), H);
  k.c = x0;
  k.d = y1 * k.g + CheckedDivide(Extended(y1 - y0), W);
  k.e = y3 * k.h + CheckedDivide(Extended(y3 - y0), H);
  k.f = y0;
  return k;
}

constexpr int kMaxWarpThreads = 64;

// The leading source rows that output rows [first, end) can read. Where the band holds no pole
// of the map (q keeps its sign at its corners, and so all over it), the map sends the band's
// rectangle to a convex quadrilateral, whose lowest point is a corner's image. A position's
// bicubic taps reach two rows below its row, and the vector kernels read a few bytes past a
// tap row's end, into the next; one row more absorbs the rounding of this estimate. A band
// through a pole, or beyond the reach of doubles, takes the whole source.
int SourceRowsForBand(const MapCoefficients& k, int first, int end, int cols, int sourceRows) {
  bool positive = false;
  bool negative = false;
  double lowest = -HUGE_VAL;
  for (const int row : {first, end - 1}) {
    for (const int col : {0, cols - 1}) {
      const double q = double(k.g) * col + double(k.h) * row + 1;
      positive = positive || q > 0;
      negative = negative || !(q > 0);
      const double y = (double(k.d) * col + double(k.e) * row + double(k.f)) / q;
      if (!std::isfinite(y)) return sourceRows;
      lowest = std::max(lowest, y);
    }
  }
  if (positive == negative || lowest >= sourceRows) return sourceRows;
  return int(std::clamp(std::floor(lowest) + 5, 0.0, double(sourceRows)));
}

}  // namespace

int DefaultWarpThreads() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return int(std::clamp(hardware, 1u, unsigned(kMaxWarpThreads)));
}

void CorrectTrapezoid(const PixelQuad& quad, std::int32_t W, std::int32_t H, Raster& source,
                      Raster& corrected, const WarpOptions& options) {
  const ScopedWarpFloatSettings floatSettings;
  const bool bicubic = options.bicubic;
  const int ws = source.Width();
  const int hs = source.Height();

  const CornerMatch match = MatchRasterCorners(quad, ws, hs);
  if (options.cornersMatched) options.cornersMatched(match);
  const PixelQuad& p = match.corners;

  if (W == 0 || H == 0) {
    const OutputExtent extent = DefaultExtent(p);
    W = extent.W;
    H = extent.H;
  }
  CheckRasterSize(std::int64_t{W} + 1, std::int64_t{H} + 1);
  corrected.Resize(W + 1, H + 1);

  const MapCoefficients k = MapCoefficientsFor(p, W, H);

  // Row tables, fetched once: every pixel is addressed as row start plus three bytes a column.
  std::vector<const std::uint8_t*> srcRows(hs);
  for (int y = 0; y < hs; ++y) srcRows[y] = source.Row(y);
  const int outRows = H + 1;
  const int outCols = W + 1;
  std::vector<std::uint8_t*> dstRows(outRows);
  for (int y = 0; y < outRows; ++y) dstRows[y] = corrected.Row(y);

  const RowWarper warper(k, source, srcRows.data(), bicubic, options.certified);
  const auto reportRowsDone = [&](int done) {
    if (done % 10 == 0 && options.progress) {
      options.progress(done, outRows);
      // A window's messages may have run code that changed the settings; the next band needs
      // them as they were.
      UseWarpFloatSettings();
    }
  };

  const int threads = std::min(
      options.threads > 0 ? std::min(options.threads, kMaxWarpThreads) : DefaultWarpThreads(),
      outRows);
  std::vector<WarpCounts> counts(std::size_t(std::max(threads, 1)));
  if (threads <= 1) {
    // One thread: the calling thread computes, as it reports, band by band.
    for (int first = 0; first < outRows; first += kBandRows) {
      const int end = std::min(outRows, first + kBandRows);
      if (options.awaitSourceRows) {
        options.awaitSourceRows(SourceRowsForBand(k, first, end, outCols, hs));
      }
      int failedRow = first;
      try {
        warper.FillBand(first, end, dstRows.data(), outCols, counts[0], failedRow);
      } catch (...) {
        for (int row = first; row < failedRow; ++row) reportRowsDone(row + 1);
        throw;
      }
      for (int row = first; row < end; ++row) reportRowsDone(row + 1);
    }
  } else {
    const BandFailure failure = RunRowBands(
        outRows, threads,
        [&](int first, int end, int worker, int& failedRow) {
          if (options.awaitSourceRows) {
            failedRow = -1;  // a source that never came: none of the band's rows could start
            options.awaitSourceRows(SourceRowsForBand(k, first, end, outCols, hs));
            failedRow = first;
          }
          warper.FillBand(first, end, dstRows.data(), outCols, counts[std::size_t(worker)],
                          failedRow);
        },
        reportRowsDone);
    if (failure.error != nullptr) {
      if (failure.row >= 0) {
        // Leave the raster as the row-by-row warp leaves it: the rows below the failing one
        // untouched, and the failing row written up to its failing pixel, which the definition
        // finds again here and throws for.
        for (int row = failure.row + 1; row < outRows; ++row) {
          std::memset(dstRows[row], 0, std::size_t(outCols) * 3);
        }
        RowWarper(k, source, srcRows.data(), bicubic, false)
            .FillRow(failure.row, dstRows[failure.row], outCols, counts[0]);
      }
      std::rethrow_exception(failure.error);
    }
  }
  if (options.counts != nullptr) {
    for (const WarpCounts& c : counts) *options.counts += c;
  }
}

}  // namespace rectiq::engine
