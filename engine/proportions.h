#pragma once
// The real proportions of the photographed rectangle, from its four corners in the photo.

#include <cstdint>

#include "engine/pixel_quad.h"

namespace rectiq::engine {

// Where the proportions came from.
enum class ProportionsBasis {
  kCameraModel,      // the focal length found from the two vanishing points
  kParallelSides,    // both pairs of sides parallel (no keystone): the default rule's proportions
  kOnePairParallel,  // a vanishing point at infinity in one direction only: typical focal length
  kImaginaryFocalLength,    // the vanishing points admit no real focal length: typical one
  kImplausibleFocalLength,  // the focal length found is out of any camera's range: typical one
  kNotConvex,  // the outline is no convex quadrilateral: the default rule's proportions
};

// What became of a focal length the camera recorded (EXIF).
enum class RecordedFocal {
  kNone,          // none given
  kUsed,          // the corners confirm it: it centred the estimate
  kContradicted,  // the corners say otherwise (a cropped or resized photo): not used
  kUnconfirmed,   // the corners can tell it from no other length: not used
  kImplausible,   // no camera could have taken the picture with it: not used
};

struct Proportions {
  // Real length of the polyline's sides 0-1 and 2-3 over that of sides 1-2 and 3-0.
  double sideRatio = 1;
  // Width over height of the upright rectangle as the warp of this quad turns it.
  double widthOverHeight = 1;
  ProportionsBasis basis = ProportionsBasis::kParallelSides;
  // The focal length used, in pixels of the picture; 0 when none was (the default rule's cases).
  double focalLength = 0;
  RecordedFocal recordedFocal = RecordedFocal::kNone;
};

// The typical focal length assumed when the corners cannot tell it: the longer side of the
// picture (about a 35 mm lens on a full-frame camera, between a phone's main and tele camera).
double TypicalFocalLength(std::int32_t sourceWidth, std::int32_t sourceHeight);

// The proportions of the rectangle whose photo shows the quadrilateral `quad` (polyline order)
// in a picture of sourceWidth x sourceHeight pixels, under a pinhole camera with square pixels
// and its principal point at the picture's centre. The focal length comes from the two
// vanishing points (the directions of the rectangle's sides are perpendicular), weighed against
// how far one pixel of error in a corner moves them; where the corners cannot tell it, the
// typical focal length is used and `basis` says why. A focal length the camera recorded
// (`recordedFocal` pixels, 0 for none) takes the typical one's place where the corners agree with
// it or cannot tell; `recordedFocal` in the result says what became of it. Throws FloatError for
// a quadrilateral with a side of zero length (as the warp would).
Proportions EstimateProportions(const PixelQuad& quad, std::int32_t sourceWidth,
                                std::int32_t sourceHeight, double recordedFocal = 0);
// The same for corners between pixel centres (an outline snapped to the photo's edges); the
// corners rounded to whole pixels decide which is which, as in the warp.
Proportions EstimateSubPixelProportions(const SubPixelQuad& corners, std::int32_t sourceWidth,
                                        std::int32_t sourceHeight, double recordedFocal = 0);

// Width over height of the warp's output for `quad` in a raster of sourceWidth x sourceHeight,
// given the real length of the polyline's sides 0-1 and 2-3 over that of sides 1-2 and 3-0:
// the same quadrilateral comes out upright in another orientation in another raster (a screen
// capture of a turned image, for instance).
double OutputAspect(const PixelQuad& quad, std::int32_t sourceWidth, std::int32_t sourceHeight,
                    double sideRatio);

}  // namespace rectiq::engine
