#pragma once

#include <cstdint>
#include <string>

#include "engine/pixel_quad.h"
#include "engine/raster.h"

namespace rectiq::engine {

// What the warp reads from and reports to the main window, in the order it does so.
class WarpOutlets {
 public:
  virtual ~WarpOutlets() = default;
  virtual bool BicubicChecked() = 0;                  // sampling mode, read once per call
  virtual void AppendLog(const std::string& line) = 0;  // log list
  virtual void SetResultText(const std::string& text) = 0;  // progress, then the final size
  virtual void ShowCorrected(const Raster& corrected) = 0;  // corrected view keeps a copy
  virtual void PumpMessages() = 0;
};

// Warps the quadrilateral `quad` of `source` to the upright rectangle `corrected`.
// W and H are the last output column and row; 0 in either lets the warp choose both.
// Throws FloatError on a degenerate quadrilateral and SizeError on an extent that cannot be
// allocated; whatever was reported or written before the error stays.
void CorrectTrapezoid(const PixelQuad& quad, std::int32_t W, std::int32_t H, Raster& source,
                      Raster& corrected, WarpOutlets& outlets);

}  // namespace rectiq::engine
