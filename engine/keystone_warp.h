#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/corner_matching.h"
#include "engine/pixel_quad.h"
#include "engine/raster.h"
#include "engine/warp_rows.h"

namespace rectiq::engine {

// How the warp computes; the defaults are what CorrectTrapezoid uses. No option changes a bit
// of the result.
struct WarpOptions {
  bool bicubic = false;          // bicubic sampling instead of the nearest pixel
  int threads = 0;               // worker threads; 0: one per hardware thread
  bool certified = true;         // false: every pixel by the extended-precision definition
  WarpCounts* counts = nullptr;  // if given, receives how the pixels were computed
  // For a source still being decoded, top row first, on another thread: called (on a worker
  // thread) before the warp reads source rows, with the count of leading rows it is about to
  // need; returns once they are all in place, or throws (the decoder failed), which ends the
  // warp with that exception. Empty: the source is complete. (Initialised, like every member, so
  // that callers may name only what they set: {.threads = 1}.)
  std::function<void(int rows)> awaitSourceRows = {};
  // Called once, before any row, with the corners of the quad that the output's corners take.
  std::function<void(const CornerMatch& match)> cornersMatched = {};
  // Called every ten output rows with the rows done and the rows in all. The warp sets its
  // floating-point settings again when it returns, so it may run a window's waiting messages.
  std::function<void(int done, int rows)> progress = {};
};

// Warps the quadrilateral `quad` of `source` to the upright rectangle `corrected`.
// W and H are the last output column and row; 0 in either lets the warp choose both.
// Throws FloatError on a degenerate quadrilateral and SizeError on an extent that cannot be
// allocated; whatever was reported or written before the error stays. The calling thread's
// floating-point settings are set for exact arithmetic while the warp runs and given back at its
// end. The callbacks of `options` are called on the calling thread only.
void CorrectTrapezoid(const PixelQuad& quad, std::int32_t W, std::int32_t H, Raster& source,
                      Raster& corrected, const WarpOptions& options = {});

// The worker threads a warp uses by default.
int DefaultWarpThreads();

}  // namespace rectiq::engine
