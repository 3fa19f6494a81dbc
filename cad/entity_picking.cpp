#include "cad/entity_picking.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "engine/checked_float.h"
#include "platform/locale_format.h"
#include "platform/texts.h"
#include "platform/trace.h"

namespace rectiq::cad {

namespace {

constexpr const char* kSelectionSetName = "ssTemp";
// Group code 0 selects by entity type; the patterns admit raster images and every kind of
// polyline. Heavy polylines pass too and are told apart by their entity name.
constexpr std::int16_t kEntityTypeGroupCode = 0;
constexpr const char* kEntityTypeFilter = "IMAGE,*POLYLINE";
constexpr const char* kLightweightPolyline = "AcDbPolyline";
constexpr const char* kRasterImage = "AcDbRasterImage";

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

constexpr platform::Text kImageNotTurnedLine{platform::TextKey::kImageNotTurned};

// Width and Height are doubles in the object model; the pixel size is their whole part.
std::int32_t TruncatePixels(const Variant& value) {
  return engine::CheckedTrunc(engine::Extended(value.AsDouble()));
}

// One raster image's values, read in the object model's order.
struct RasterValues {
  std::string imagePath;
  std::int32_t pixelWidth = 0;
  std::int32_t pixelHeight = 0;
  double drawingWidth = 0;
  double drawingHeight = 0;
  double rotationDegrees = 0;
  double rotation = 0;
  Variant boxMin;
  Variant boxMax;
  bool boxWorkedOut = false;  // the application refused to turn the image for the reading
};

void ReadBoundingBox(Dispatch& entity, RasterValues& values) {
  Variant boxMin;
  Variant boxMax;
  entity.Call("GetBoundingBox", {Argument::ByRef(boxMin), Argument::ByRef(boxMax)});
  values.boxMin = std::move(boxMin);
  values.boxMax = std::move(boxMax);
}

// The box of the image as if it were not turned, from the box it has as it lies: the image is a
// rectangle ImageWidth by ImageHeight turned about its insertion point (its lower-left corner),
// so each corner of the turned box lies that corner's extreme offset away from the insertion
// point, and the unturned box runs from the insertion point to the far corner.
void ComputeUnrotatedBoundingBox(Dispatch& entity, RasterValues& values) {
  ReadBoundingBox(entity, values);
  const std::vector<double> boxMin = values.boxMin.AsDoubles();
  const std::vector<double> boxMax = values.boxMax.AsDoubles();
  if (boxMin.size() < 3 || boxMax.size() < 3) {
    throw AutomationError("GetBoundingBox", hresult::kTypeMismatch, "the box is no pair of points");
  }
  const double c = std::cos(values.rotation);
  const double s = std::sin(values.rotation);
  const double w = values.drawingWidth;
  const double h = values.drawingHeight;
  const double lowestX = std::min({0.0, w * c, w * c - h * s, -h * s});
  const double lowestY = std::min({0.0, w * s, w * s + h * c, h * c});
  const double x = boxMin[0] - lowestX;
  const double y = boxMin[1] - lowestY;
  values.boxMin = Variant::Point(x, y, boxMin[2]);
  values.boxMax = Variant::Point(x + w, y + h, boxMax[2]);
  values.boxWorkedOut = true;
}

// The capture route needs the box of the image as if it were not turned: it turns the image to
// 0 for the reading and back afterwards. If a call fails in between, or the turn back itself
// fails, the image is turned back once more on the way out (best effort), so that the user's
// drawing is left as it was; the failure then goes on as any other.
void ReadUnrotatedBoundingBox(Dispatch& entity, RasterValues& values) {
  struct TurnBackOnExit {
    Dispatch& entity;
    double rotation;
    bool pending = false;
    ~TurnBackOnExit() {
      if (!pending) return;
      try {
        entity.Put("Rotation", Variant(rotation));
      } catch (const std::exception& error) {
        // The first failure is the one that ends the selection.
        platform::ReportSwallowed("PickImageAndPolyline: turning the image back", error);
      }
    }
  } turnBack{entity, values.rotation};
  try {
    entity.Put("Rotation", Variant(0.0));
  } catch (const AutomationError& error) {
    // Refused, as on a locked layer: the image stays as it lies and its box is worked out here.
    platform::ReportSwallowed("PickImageAndPolyline: image not turned, its box worked out", error);
    ComputeUnrotatedBoundingBox(entity, values);
    return;
  }
  turnBack.pending = true;
  entity.Call("Update");
  ReadBoundingBox(entity, values);
  entity.Put("Rotation", Variant(values.rotation));
  turnBack.pending = false;
}

RasterValues ReadRasterImage(Dispatch& entity, PickRoute route, PickOutlets& outlets) {
  RasterValues values;
  values.imagePath = entity.Get("ImageFile").AsString();
  outlets.ShowSourcePath(values.imagePath);
  values.pixelWidth = TruncatePixels(entity.Get("Width"));
  values.pixelHeight = TruncatePixels(entity.Get("Height"));
  if (route == PickRoute::FileRoute) {
    outlets.ShowSourceSize(std::to_string(values.pixelWidth) + " x " +
                           std::to_string(values.pixelHeight));
  }
  values.drawingWidth = entity.Get("ImageWidth").AsDouble();
  values.drawingHeight = entity.Get("ImageHeight").AsDouble();
  values.rotationDegrees = entity.Get("Rotation").AsDouble() * kDegreesPerRadian;
  values.rotation = entity.Get("Rotation").AsDouble();
  if (route == PickRoute::CaptureRoute) {
    ReadUnrotatedBoundingBox(entity, values);
  } else {
    ReadBoundingBox(entity, values);
  }
  return values;
}

void LogRasterImage(const RasterValues& values, PickOutlets& outlets) {
  using platform::FormatFixed3;
  using platform::FormatGeneral;
  const std::vector<double> boxMin = values.boxMin.AsDoubles();
  const std::vector<double> boxMax = values.boxMax.AsDoubles();
  // A point with fewer than two coordinates is a broken answer, like any failing call.
  const std::string origin = FormatGeneral(boxMin.at(0)) + "," + FormatGeneral(boxMax.at(1));

  outlets.AppendLog(values.imagePath);
  outlets.AppendLog(platform::Text(platform::TextKey::kSourcePixelSize) +
                    std::to_string(values.pixelWidth) +
                    ", pxH=" + std::to_string(values.pixelHeight));
  outlets.AppendLog(platform::Text(platform::TextKey::kSourceDrawingSize) +
                    FormatFixed3(values.drawingWidth) +
                    ", mmH=" + FormatFixed3(values.drawingHeight));
  outlets.AppendLog(platform::Text(platform::TextKey::kSourceRotation) +
                    FormatFixed3(values.rotationDegrees));
  outlets.AppendLog(platform::Text(platform::TextKey::kSourceOrigin) + origin);
  if (values.boxWorkedOut) outlets.AppendLog(kImageNotTurnedLine);
}

// The raster fields go into the result together, once the image has been read whole: a read
// that fails half-way must not leave one image's path beside another image's box.
void KeepRasterImage(RasterValues values, PickResult& result) {
  result.ImagePath = std::move(values.imagePath);
  result.PixelWidth = values.pixelWidth;
  result.PixelHeight = values.pixelHeight;
  result.DrawingWidth = values.drawingWidth;
  result.DrawingHeight = values.drawingHeight;
  result.ImageRotation = values.rotation;
  result.BoxMin = std::move(values.boxMin);
  result.BoxMax = std::move(values.boxMax);
  result.ImageFound = true;
}

void WalkSelection(Dispatch& selectionSet, std::int32_t count, PickRoute route,
                   PickOutlets& outlets, PickResult& result) {
  for (std::int32_t i = 0; i < count; ++i) {
    const Variant item = selectionSet.Get("Item", {Variant(i)});
    const DispatchPtr entity = item.AsDispatch();
    const std::string name = entity->Get("EntityName").AsString();
    outlets.AppendLog(name);
    if (name == kLightweightPolyline) {
      result.Polyline = item;
      ++result.PolylineCount;
    } else if (name == kRasterImage) {
      RasterValues values = ReadRasterImage(*entity, route, outlets);
      LogRasterImage(values, outlets);
      KeepRasterImage(std::move(values), result);
    }
  }
}

}  // namespace

Variant GetTempSelectionSet(const Variant& document) {
  const DispatchPtr sets = document.AsDispatch()->Get("SelectionSets").AsDispatch();
  const std::int32_t count = sets->Get("Count").AsInt();
  for (std::int32_t i = 0; i < count; ++i) {
    const Variant set = sets->Get("Item", {Variant(i)});
    if (set.AsDispatch()->Get("Name").AsString() == kSelectionSetName) {
      // Left over from a request that ended early: reuse it rather than fail on a second Add.
      set.AsDispatch()->Call("Clear");
      return set;
    }
  }
  Variant name(kSelectionSetName);
  return sets->Call("Add", {Argument::ByRef(name)});
}

PickResult PickImageAndPolyline(const Variant& document, PickRoute route, PickOutlets& outlets,
                                WindowAfterSelection window) {
  PickResult result;
  const DispatchPtr selectionSet = GetTempSelectionSet(document).AsDispatch();
  Variant filterTypes = Variant::Int16s({kEntityTypeGroupCode});
  Variant filterData = Variant::Array(VarType::kVariant, {Variant(kEntityTypeFilter)});

  bool restored = false;
  // The selection block: the user may cancel, the CAD application may fail any call. Either
  // way the picking ends quietly with what it has gathered, and the set is still deleted.
  try {
    selectionSet->Call("Clear");
    selectionSet->Call("SelectOnScreen",
                       {Argument::ByRef(filterTypes), Argument::ByRef(filterData)});
    if (route == PickRoute::CaptureRoute && window == WindowAfterSelection::kRestore) {
      outlets.RestoreMainWindow();
      restored = true;
    }
    const std::int32_t count = selectionSet->Get("Count").AsInt();
    if (count > 0) {
      if (route == PickRoute::CaptureRoute) outlets.ClearImageViews();
      WalkSelection(*selectionSet, count, route, outlets, result);
      selectionSet->Call("Clear");
    }
  } catch (const std::exception& error) {
    // Cancelled or failed: nothing is said; the message below tells of a missing polyline.
    platform::ReportSwallowed("PickImageAndPolyline: the selection ends", error);
  }

  selectionSet->Call("Delete");
  if (route == PickRoute::FileRoute) {
    outlets.RestoreMainWindow();
    restored = true;
  }
  if (result.PolylineCount < 1) {
    // The message shows over the main window, not where it lay while the user picked.
    if (!restored) outlets.RestoreMainWindow();
    outlets.ShowMessage(kNoPolylineMessage);
  }
  return result;
}

}  // namespace rectiq::cad
