#include "simcad/entity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cad/automation_error.h"

namespace simcad {

namespace {

Bounds BoundsOf(const std::vector<Point>& points) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Bounds box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
  for (const Point& p : points) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

double FiniteNumber(const Variant& value) {
  const double number = value.AsDouble();
  if (!std::isfinite(number)) {
    throw rectiq::cad::AutomationError("", rectiq::cad::hresult::kInvalidArg, "Invalid argument");
  }
  return number;
}

}  // namespace

Entity::Entity(std::shared_ptr<Context> context, std::string objectName, std::string typeName,
               std::string entityName)
    : Object(std::move(context), std::move(objectName)),
      typeName_(std::move(typeName)),
      entityName_(std::move(entityName)) {
  // EntityName is the older name of ObjectName; both give the class name.
  for (const char* member : {"EntityName", "ObjectName"}) {
    DefineGet(member, [this](Args args) {
      ExpectArgs(args, 0);
      return Variant(entityName_);
    });
  }
  DefineMethod("GetBoundingBox", [this](Args args) {
    ExpectArgs(args, 2);
    const Bounds box = BoundingBox();
    args[0].Target() = PointVariant(box.min);
    args[1].Target() = PointVariant(box.max);
    return Variant();
  });
  DefineGet("Layer", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(layer_);
  });
  DefinePut("Layer", [this](const Variant& value) { layer_ = value.AsString(); });
  DefineMethod("Rotate", [this](Args args) {
    ExpectArgs(args, 2);
    RequireUnlocked();
    const Point base = PointFromVariant(args[0].Value());
    RotateAbout(base, FiniteNumber(args[1].Value()));
    return Variant();
  });
  // The drawing is rendered from the entities as they are; there is nothing to regenerate. A
  // locked layer refuses it all the same, as real applications do.
  DefineMethod("Update", [this](Args args) {
    ExpectArgs(args, 0);
    RequireUnlocked();
    return Variant();
  });
}

bool Entity::OnLockedLayer() const {
  return GetContext().lockedLayers.contains(layer_);
}

void Entity::DefinePut(const std::string& member, Putter putter) {
  Object::DefinePut(member, [this, putter = std::move(putter)](const Variant& value) {
    RequireUnlocked();
    putter(value);
  });
}

void Entity::RequireUnlocked() const {
  if (OnLockedLayer()) {
    throw rectiq::cad::AutomationError("", rectiq::cad::hresult::kException,
                                       "On locked layer: " + layer_);
  }
}

RasterImage::RasterImage(std::shared_ptr<Context> context, Placement placement)
    : Entity(std::move(context), "RasterImage", "IMAGE", "AcDbRasterImage"),
      placement_(std::move(placement)) {
  SetSize(placement_.imageWidth, placement_.imageHeight);
  SetRotation(placement_.rotation);

  DefineGet("ImageFile", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(SavedPath());
  });
  DefineGet("Origin", [this](Args args) {
    ExpectArgs(args, 0);
    return PointVariant(placement_.origin);
  });
  DefinePut("Origin", [this](const Variant& value) { SetOrigin(PointFromVariant(value)); });
  DefineGet("ImageWidth", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(placement_.imageWidth);
  });
  DefinePut("ImageWidth",
            [this](const Variant& value) { SetSize(FiniteNumber(value), placement_.imageHeight); });
  DefineGet("ImageHeight", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(placement_.imageHeight);
  });
  DefinePut("ImageHeight",
            [this](const Variant& value) { SetSize(placement_.imageWidth, FiniteNumber(value)); });
  // The pixel size comes from the file; it cannot be set.
  DefineGet("Width", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(placement_.pixelWidth);
  });
  DefineGet("Height", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(placement_.pixelHeight);
  });
  DefineGet("Rotation", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(placement_.rotation);
  });
  DefinePut("Rotation", [this](const Variant& value) { SetRotation(FiniteNumber(value)); });
  DefineMethod("ScaleEntity", [this](Args args) {
    ExpectArgs(args, 2);
    RequireUnlocked();
    const Point base = PointFromVariant(args[0].Value());
    ScaleAbout(base, FiniteNumber(args[1].Value()));
    return Variant();
  });
}

void RasterImage::SetRotation(double radians) {
  if (!std::isfinite(radians)) InvalidArgument("Invalid argument: an angle must be a number");
  placement_.rotation = NormalizeAngle(radians);
}

void RasterImage::SetSize(double imageWidth, double imageHeight) {
  if (!(imageWidth > 0) || !(imageHeight > 0) || !std::isfinite(imageWidth) ||
      !std::isfinite(imageHeight)) {
    InvalidArgument("Invalid argument: an image's size must be positive");
  }
  placement_.imageWidth = imageWidth;
  placement_.imageHeight = imageHeight;
}

void RasterImage::ScaleAbout(const Point& base, double factor) {
  if (!(factor > 0)) InvalidArgument("Invalid argument: the scale factor must be positive");
  SetSize(placement_.imageWidth * factor, placement_.imageHeight * factor);
  Point& origin = placement_.origin;
  origin = {base.x + (origin.x - base.x) * factor, base.y + (origin.y - base.y) * factor,
            base.z + (origin.z - base.z) * factor};
}

std::vector<Point> RasterImage::Corners() const {
  const Point& o = placement_.origin;
  const double c = std::cos(placement_.rotation);
  const double s = std::sin(placement_.rotation);
  const double w = placement_.imageWidth;
  const double h = placement_.imageHeight;
  // u = (c, s) along the bottom edge, v = (-s, c) up the left edge.
  return {o,
          {o.x + w * c, o.y + w * s, o.z},
          {o.x + w * c - h * s, o.y + w * s + h * c, o.z},
          {o.x - h * s, o.y + h * c, o.z}};
}

Bounds RasterImage::BoundingBox() const {
  return BoundsOf(Corners());
}

void RasterImage::RotateAbout(const Point& base, double angle) {
  placement_.origin = RotatePoint(placement_.origin, base, angle);
  SetRotation(placement_.rotation + angle);
}

PolylineEntity::PolylineEntity(std::shared_ptr<Context> context, std::string objectName,
                               std::string typeName, std::string entityName, int dimension,
                               std::vector<Point> vertices, bool closed)
    : Entity(std::move(context), std::move(objectName), std::move(typeName), std::move(entityName)),
      dimension_(dimension),
      closed_(closed) {
  SetVertices(std::move(vertices));

  DefineGet("Coordinates", [this](Args args) {
    ExpectArgs(args, 0);
    return CoordinatesVariant();
  });
  DefinePut("Coordinates", [this](const Variant& value) { PutCoordinates(value); });
  DefineGet("Closed", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(closed_);
  });
  DefinePut("Closed", [this](const Variant& value) { closed_ = value.AsBool(); });
}

void PolylineEntity::SetVertices(std::vector<Point> vertices) {
  if (vertices.size() < 2) InvalidArgument("Invalid argument: a polyline has two vertices or more");
  // A lightweight polyline is planar: its vertices lie at its elevation.
  if (dimension_ == 2) {
    for (Point& p : vertices) p.z = 0;
  }
  vertices_ = std::move(vertices);
}

Variant PolylineEntity::CoordinatesVariant() const {
  std::vector<double> numbers;
  for (const Point& p : vertices_) {
    numbers.push_back(p.x);
    numbers.push_back(p.y);
    if (dimension_ == 3) numbers.push_back(p.z);
  }
  return Variant::Doubles(numbers);
}

void PolylineEntity::PutCoordinates(const Variant& value) {
  const std::vector<double> numbers = value.AsDoubles();
  if (numbers.size() % std::size_t(dimension_) != 0) {
    InvalidArgument("Invalid argument: coordinates come in whole vertices");
  }
  std::vector<Point> vertices;
  for (std::size_t i = 0; i < numbers.size(); i += std::size_t(dimension_)) {
    if (!std::isfinite(numbers[i]) || !std::isfinite(numbers[i + 1])) {
      InvalidArgument("Invalid argument");
    }
    vertices.push_back({numbers[i], numbers[i + 1], dimension_ == 3 ? numbers[i + 2] : 0.0});
  }
  SetVertices(std::move(vertices));
}

Bounds PolylineEntity::BoundingBox() const {
  return BoundsOf(vertices_);
}

void PolylineEntity::RotateAbout(const Point& base, double angle) {
  for (Point& p : vertices_) p = RotatePoint(p, base, angle);
}

LightweightPolyline::LightweightPolyline(std::shared_ptr<Context> context,
                                         std::vector<Point> vertices, bool closed)
    : PolylineEntity(std::move(context), "LWPolyline", "LWPOLYLINE", "AcDbPolyline", 2,
                     std::move(vertices), closed) {}

HeavyPolyline::HeavyPolyline(std::shared_ptr<Context> context, std::vector<Point> vertices,
                             bool closed)
    : PolylineEntity(std::move(context), "Polyline", "POLYLINE", "AcDb2dPolyline", 3,
                     std::move(vertices), closed) {}

}  // namespace simcad
