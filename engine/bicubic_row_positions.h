#pragma once
// One output row's positions on the AVX2 route, as warp_rows.cpp evaluates them: column col
// maps to t = (a col + x) / (g col + q) and s = (d col + y) / (g col + q), each within boundX
// and boundY of the definition's position (warp_rows.cpp has the analysis). Plain data, so that
// the kernels' files may read it (see bicubic_certificates.h).

namespace rectiq::engine {

struct BicubicRowPositions {
  double g, a, d, q, x, y;
  double boundX, boundY;
};

}  // namespace rectiq::engine
