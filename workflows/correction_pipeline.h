#pragma once
// The correction itself, on values: a picture and the outline traced on it go in; the corrected
// picture, the outline as used and what became of each option come out. Every route builds a
// request and shows or saves the result: the image-file and screen-capture requests of the main
// window, and `rectiq-cli correct`. A new option of the correction is a member of
// CorrectionOptions, read in RunCorrection, and an event for what it did.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "engine/corner_matching.h"
#include "engine/outline_snap.h"
#include "engine/pixel_quad.h"
#include "engine/proportions.h"
#include "engine/raster.h"
#include "engine/size_estimate.h"
#include "platform/exif_orientation.h"

namespace rectiq::platform {
class SourceLoading;
}

namespace rectiq::workflows {

// The options the user chooses, the same on every route.
struct CorrectionOptions {
  bool drawOutline = false;      // the outline drawn in red on the source before the warp
  bool bicubic = false;          // bicubic sampling instead of the nearest pixel
  bool realProportions = false;  // the output takes the real object's proportions
  bool snap = false;             // each side moved onto the photo's edge nearby first
};

// Where the camera model finds the photo as the camera took it.
struct SourceIsThePhoto {};
// The source is a screen capture of the photo: the same outline in the photo's own pixels, and
// the photo's size (its centre is the principal point).
struct PhotoElsewhere {
  engine::PixelQuad quad{};
  std::int32_t width = 0;
  std::int32_t height = 0;
};
// No photo is known (a capture without a picked image): the size stays the request's extent.
struct NoPhoto {};
using CameraPhoto = std::variant<SourceIsThePhoto, PhotoElsewhere, NoPhoto>;

struct CorrectionRequest {
  CorrectionOptions options;
  // The picture to correct; the outline is drawn on it. Complete, or still being decoded into
  // it by `loading`, top row first.
  engine::Raster* source = nullptr;
  platform::SourceLoading* loading = nullptr;
  engine::PixelQuad quad{};  // the traced outline in the source's pixels, outline order
  int outlinePenWidth = 1;   // pixels, where the outline is drawn
  // The output's last column and row; 0 x 0 lets the warp choose. Real proportions or a known
  // aspect replace it.
  engine::OutputExtent extent{};
  double knownAspect = 0;  // > 0: the object's width over height as known
  CameraPhoto photo = SourceIsThePhoto{};
  std::optional<platform::ExifFocalLength> recordedFocal;  // what the photo's file records
};

// What the correction did, in order; the routes turn each into text (correction_text.h).
struct OutlineSnapped {
  std::array<engine::SideResult, 4> sides{};
  engine::PixelQuad quad{};  // the corners the warp takes
};
struct ProportionsFound {
  engine::Proportions proportions;
  std::optional<platform::ExifFocalLength> recorded;
};
struct NoPhotoForProportions {};
struct CornersMatched {
  engine::CornerMatch match;
};
using CorrectionEvent =
    std::variant<OutlineSnapped, ProportionsFound, NoPhotoForProportions, CornersMatched>;

// Called as the correction goes, on the calling thread; each may be empty.
struct CorrectionProgress {
  std::function<void(const CorrectionEvent& event)> event;
  // The source as the warp takes it (outline drawn), once, before the warp.
  std::function<void(const engine::Raster& source)> sourceReady;
  // Every ten output rows; may run the window's waiting messages.
  std::function<void(int done, int rows)> rows;
};

struct CorrectionResult {
  engine::Raster corrected;
  engine::PixelQuad quad{};        // the outline the warp took
  engine::SubPixelQuad corners{};  // its corners as found (between pixels when snapped)
  std::optional<engine::Proportions> proportions;  // where the camera model was asked
  std::vector<CorrectionEvent> events;             // as they were reported
};

// Runs the correction. Throws what the steps throw (the decoder's error first, where the source
// was still being decoded); the events reported before stay reported.
CorrectionResult RunCorrection(const CorrectionRequest& request,
                               const CorrectionProgress& progress = {});

}  // namespace rectiq::workflows
