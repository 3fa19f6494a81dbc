#pragma once
// Draws the drawing window's view: what the window shows on screen and what the view export
// writes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/raster.h"
#include "simcad/drawing.h"
#include "simcad/view.h"

namespace simcad {

// Colours, blue, green, red.
struct Colour {
  std::uint8_t b, g, r;
};
inline constexpr Colour kModelSpaceBackground = {48, 40, 33};        // dark grey-blue
inline constexpr Colour kLightweightPolylineColour = {0, 255, 255};  // yellow
inline constexpr Colour kHeavyPolylineColour = {0, 255, 0};          // green
inline constexpr Colour kImageFrameColour = {160, 160, 160};         // an image without its file
inline constexpr Colour kViewportGapColour = {90, 90, 90};           // between tiled viewports
inline constexpr Colour kPaperColour = {255, 255, 255};              // a layout's sheet

void FillRaster(rectiq::engine::Raster& raster, Colour colour);
// `window` turned `angle` radians counter-clockwise about its centre (nearest pixel); what comes
// from outside it is `background`.
rectiq::engine::Raster TurnedAboutCentre(const rectiq::engine::Raster& window, double angle,
                                         Colour background);
// `piece` copied into `target` with its top-left pixel at (left, top), clipped to `target`.
void PasteRaster(rectiq::engine::Raster& target, const rectiq::engine::Raster& piece, int left,
                 int top);

class ViewRenderer {
 public:
  // The view as ScreenWidth x ScreenHeight pixels: the background, then the entities in drawing
  // order. Raster images show their file's pixels (nearest pixel, turned as placed); an image
  // whose file cannot be read shows as its frame. Polylines are lines one pixel wide.
  rectiq::engine::Raster Render(const View& view, const Drawing& drawing);

  // The picture in `file`, read once and again only when the file changes; null when it cannot
  // be read.
  std::shared_ptr<const rectiq::engine::Raster> Picture(const std::string& file);

  // JPEG photographs shown turned as their EXIF orientation says (a personality's choice).
  void SetAppliesExifOrientation(bool applies);

 private:
  struct CachedPicture {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    std::shared_ptr<const rectiq::engine::Raster> raster;
  };
  std::map<std::string, CachedPicture> pictures_;
  bool appliesExifOrientation_ = false;
};

}  // namespace simcad
