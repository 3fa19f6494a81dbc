#include "workflows/correction_pipeline.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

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

// The rows of a source still being decoded, handed to the warp as they arrive, with the outline
// drawn on them first where one is asked for. The warp's workers ask from their own threads.
class ArrivingRows {
 public:
  ArrivingRows(platform::SourceLoading& loading, const engine::PixelQuad& outline, int penWidth)
      : loading_(loading), outline_(outline), penWidth_(penWidth) {}

  // Returns once the first `rows` rows are final, outline and all.
  void Await(int rows) {
    loading_.AwaitRows(rows);
    const int height = loading_.Picture().Height();
    const std::lock_guard lock(mutex_);
    // Rows below `ready_` are read by workers now: only rows from there on are drawn on.
    rows = std::min(rows, height);
    if (rows <= ready_) return;
    if (penWidth_ > 0) {
      engine::DrawQuadOutlineRows(loading_.Picture(), outline_, penWidth_, ready_, rows);
    }
    ready_ = rows;
  }
  bool Whole() {
    const std::lock_guard lock(mutex_);
    return ready_ == loading_.Picture().Height();
  }
  void Finish() {
    loading_.Finish();
    Await(loading_.Picture().Height());
  }

 private:
  platform::SourceLoading& loading_;
  const engine::PixelQuad outline_;
  const int penWidth_;
  std::mutex mutex_;
  int ready_ = 0;  // guarded by mutex_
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

  // The snap reads the whole picture; the outline and the warp can go along as rows arrive.
  if (request.loading != nullptr && options.snap) request.loading->Finish();
  result.quad = request.quad;
  result.corners = engine::ToSubPixel(request.quad);
  if (options.snap) {
    const engine::SnappedOutline snapped = engine::SnapOutline(source, request.quad);
    result.quad = snapped.quad;
    result.corners = snapped.corners;
    report(OutlineSnapped{snapped.sides, snapped.quad});
  }
  const int penWidth = options.drawOutline ? request.outlinePenWidth : 0;
  std::optional<ArrivingRows> arriving;
  if (request.loading != nullptr && !options.snap) {
    arriving.emplace(*request.loading, result.quad, penWidth);
  } else if (penWidth > 0) {
    engine::DrawQuadOutline(source, result.quad, penWidth);
  }
  // The source is shown once it is whole: at once, or during the warp as soon as the last rows
  // have come, or after it.
  bool sourceShown = false;
  const auto showSource = [&] {
    if (!sourceShown && progress.sourceReady) progress.sourceReady(source);
    sourceShown = true;
  };
  if (!arriving) showSource();

  const engine::OutputExtent extent = ChooseExtent(request, source, result, report);

  engine::WarpOptions warp;
  warp.bicubic = options.bicubic;
  warp.cornersMatched = [&](const engine::CornerMatch& match) { report(CornersMatched{match}); };
  warp.progress = [&](int done, int rows) {
    if (arriving && arriving->Whole()) showSource();
    if (progress.rows) progress.rows(done, rows);
  };
  if (arriving) warp.awaitSourceRows = [&](int rows) { arriving->Await(rows); };
  engine::CorrectTrapezoid(result.quad, extent.W, extent.H, source, result.corrected, warp);
  if (arriving) {
    arriving->Finish();  // the rows the warp did not need, and their part of the outline
    showSource();
  }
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
