#pragma once
// One output row's source positions, as warp_rows.cpp evaluates them: column col maps to
// t = (a col + x) / (g col + q) and s = (d col + y) / (g col + q), each within boundX and boundY
// of the definition's position (warp_rows.cpp has the analysis); lastX and lastY are the
// source's last column and row. Plain data, so that the kernels' files may read it (see
// bicubic_certificates.h).

namespace rectiq::engine {

struct RowPositionTerms {
  double g, a, d;  // the column coefficients
  double q, x, y;  // the row's terms
  double boundX, boundY;
  double lastX, lastY;
};

}  // namespace rectiq::engine
