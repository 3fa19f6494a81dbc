#pragma once
// The traced outline moved onto the photographed object's own edges: a line fitted to each
// side's edge, the corners where neighbouring lines meet.

#include <array>

#include "engine/pixel_quad.h"
#include "engine/raster.h"

namespace rectiq::engine {

// What became of one side of the outline.
enum class SideSnap {
  kMoved,          // a clear straight edge runs along it: the side lies on that edge now
  kNoClearEdge,    // too little contrast, or no straight edge, along the side
  kRivalEdges,     // two edges of like strength run along it: which one was meant is unclear
  kOtherAngle,     // the edge found runs at a visibly different angle from the traced side
  kLeavesPicture,  // the side runs out of the picture
  kTooShort,       // too short to tell an edge along it
};

struct SideResult {
  SideSnap outcome = SideSnap::kNoClearEdge;
  // How far the side's line moved, in pixels: the larger of its shifts at the two corners
  // (0 unless moved).
  double moved = 0;
};

struct SnappedOutline {
  SubPixelQuad corners{};  // in the traced outline's order
  PixelQuad quad{};        // the corners rounded to whole pixels, for the warp
  // Side i runs from corner i to corner i + 1 (side 3 back to corner 0).
  std::array<SideResult, 4> sides{};
};

// Half the width of the band searched for an edge on either side of a traced side, in pixels:
// a few pixels, more in a larger picture, where the same hand is less precise in pixels.
int SnapBandHalfWidth(int pictureWidth, int pictureHeight);

// Fits each side of `traced` (a polyline's four corners in pixels of `picture`) to the object's
// edge in a narrow band around it, to a fraction of a pixel; a side with no clear straight edge
// there keeps its traced line, and `sides` says why. The corners are the intersections of
// neighbouring sides' lines. Deterministic; never throws for any quadrilateral.
SnappedOutline SnapOutline(const Raster& picture, const PixelQuad& traced);

}  // namespace rectiq::engine
