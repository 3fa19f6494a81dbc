#pragma once
// The option "実際の縦横比で補正": the corrected picture as wide and as high as the real object,
// by the camera model of the picked image's own picture.

#include <cstdint>
#include <optional>
#include <span>

#include "cad/entity_picking.h"
#include "engine/outlets.h"
#include "engine/pixel_quad.h"
#include "engine/proportions.h"
#include "engine/size_estimate.h"
#include "platform/exif_orientation.h"
#include "platform/texts.h"

namespace rectiq::workflows {

// The log line of the capture route when no raster image was picked with the polyline: the
// size is then the capture's own.
inline constexpr platform::Text kNoImageForProportions{platform::TextKey::kNoImageForProportions};

// The log line that says which proportions were used and where they came from, e.g.
// "実際の縦横比= 1.414 (カメラモデル, 焦点距離= 3024.000 px)".
std::string ProportionsLogLine(const engine::Proportions& p);

// The log line that says what became of the focal length the photo's EXIF data records, e.g.
// "EXIF の焦点距離: 35 mm 換算 26.000 mm = 3018.000 px, 使用".
std::string RecordedFocalLogLine(const engine::Proportions& p,
                                 const platform::ExifFocalLength& recorded);

// The extent for warping `warpQuad` in a raster of warpWidth x warpHeight with the real
// proportions that the camera model finds for `imageQuad`, the same outline in pixels of the
// image file (imageWidth x imageHeight, principal point at its centre); logs the line above.
// Throws what EstimateProportions and ProportionalExtent throw.
// The image's corners may lie between pixels (an outline snapped to the photo's edges). A focal
// length the image file records (`recorded`) goes into the camera model and gets a second line.
engine::OutputExtent RealProportionsExtent(
    const engine::SubPixelQuad& imageCorners, std::int32_t imageWidth, std::int32_t imageHeight,
    const engine::PixelQuad& warpQuad, std::int32_t warpWidth, std::int32_t warpHeight,
    engine::LogList& log, const std::optional<platform::ExifFocalLength>& recorded = std::nullopt);

// The trapezoid polyline's vertices (x0, y0, ..., x3, y3, drawing frame) in pixels of the
// picked image's file, for the capture route, whose picking read the box of the image turned to
// 0 about its insertion point. Writes nothing to the log.
engine::PixelQuad PolylineInImagePixels(std::span<const double> vertices,
                                        const cad::PickResult& image);

}  // namespace rectiq::workflows
