#include "workflows/correction_pipeline.h"

#include <exception>

#include "engine/corners_in_photo.h"
#include "engine/keystone_warp.h"
#include "engine/outline.h"
#include "platform/image_codec.h"

namespace rectiq::workflows {

namespace {

class Reporter {
 public:
  Reporter(const CorrectionProgress& progress, CorrectionResult& result)
      : progress_(progress), result_(result) {}
  void operator()(CorrectionEvent event) {
    result_.events.push_back(std::move(event));
    if (progress_.event) progress_.event(result_.events.back());
  }

 private:
  const CorrectionProgress& progress_;
  CorrectionResult& result_;
};

// The extent the warp takes for the outline `quad` in `source`: the request's own, the known
// aspect, or the camera model's proportions.
engine::OutputExtent ChooseExtent(const CorrectionRequest& request, const engine::Raster& source,
                                  CorrectionResult& result, Reporter& report) {
  const engine::PixelQuad& quad = result.quad;
  const auto proportional = [&](double widthOverHeight) {
    return engine::ProportionalExtent(
        engine::MatchRasterCorners(quad, source.Width(), source.Height()).corners, widthOverHeight);
  };
  if (!request.options.realProportions) {
    return request.knownAspect > 0 ? proportional(request.knownAspect) : request.extent;
  }
  if (std::holds_alternative<NoPhoto>(request.photo)) {
    report(NoPhotoForProportions{});
    return request.extent;
  }
  const double recordedPixels = request.recordedFocal ? request.recordedFocal->pixels : 0;
  engine::Proportions p;
  if (const auto* photo = std::get_if<PhotoElsewhere>(&request.photo)) {
    p = engine::EstimateSubPixelProportions(
        engine::CornersInPhoto(photo->quad, request.quad, result.corners), photo->width,
        photo->height, recordedPixels);
    // The warp may turn the outline otherwise in its own raster (a screen capture of a turned
    // image): the proportions go by the polyline's sides.
    p.widthOverHeight = engine::OutputAspect(quad, source.Width(), source.Height(), p.sideRatio);
  } else {
    p = engine::EstimateSubPixelProportions(result.corners, source.Width(), source.Height(),
                                            recordedPixels);
  }
  result.proportions = p;
  report(ProportionsFound{p, request.recordedFocal});
  return proportional(p.widthOverHeight);
}

CorrectionResult Correct(const CorrectionRequest& request, const CorrectionProgress& progress) {
  CorrectionResult result;
  Reporter report(progress, result);
  engine::Raster& source = *request.source;
  const CorrectionOptions& options = request.options;

  // The snap and the outline read and write the whole picture; the warp alone can begin on the
  // upper rows while the lower ones are still being decoded.
  if (request.loading != nullptr && (options.snap || options.drawOutline)) {
    request.loading->Finish();
  }
  result.quad = request.quad;
  result.corners = engine::ToSubPixel(request.quad);
  if (options.snap) {
    const engine::SnappedOutline snapped = engine::SnapOutline(source, request.quad);
    result.quad = snapped.quad;
    result.corners = snapped.corners;
    report(OutlineSnapped{snapped.sides, snapped.quad});
  }
  if (options.drawOutline) {
    engine::DrawQuadOutline(source, result.quad, request.outlinePenWidth);
  }
  if (progress.sourceReady) progress.sourceReady(source);

  const engine::OutputExtent extent = ChooseExtent(request, source, result, report);

  engine::WarpOptions warp;
  warp.bicubic = options.bicubic;
  warp.cornersMatched = [&](const engine::CornerMatch& match) { report(CornersMatched{match}); };
  warp.progress = progress.rows;
  if (request.loading != nullptr) {
    warp.awaitSourceRows = [&request](int rows) { request.loading->AwaitRows(rows); };
  }
  engine::CorrectTrapezoid(result.quad, extent.W, extent.H, source, result.corrected, warp);
  return result;
}

}  // namespace

CorrectionResult RunCorrection(const CorrectionRequest& request,
                               const CorrectionProgress& progress) {
  if (request.loading == nullptr) return Correct(request, progress);
  CorrectionResult result;
  try {
    result = Correct(request, progress);
  } catch (...) {
    // A decoding error outranks any other, as when decoding came first.
    request.loading->Finish();
    throw;
  }
  request.loading->Finish();
  return result;
}

}  // namespace rectiq::workflows
