#pragma once
// The entities of the simulated drawing: raster images and polylines, each an automation object
// whose calls go to the journal like every other.
//
// Journal names: "RasterImage", "LWPolyline" (lightweight) and "Polyline" (heavy 2D), after the
// object model's interfaces.

#include <memory>
#include <string>
#include <vector>

#include "simcad/geometry.h"
#include "simcad/object.h"

namespace simcad {

class Entity : public Object {
 public:
  // The DXF type name that selection filters match: "IMAGE", "LWPOLYLINE", "POLYLINE".
  const std::string& TypeName() const { return typeName_; }
  // The class name the object model reports: "AcDbRasterImage", "AcDbPolyline", ...
  const std::string& EntityName() const { return entityName_; }

  virtual Bounds BoundingBox() const = 0;
  // Turns the entity in place by `angle` radians, counter-clockwise about `base`.
  virtual void RotateAbout(const Point& base, double angle) = 0;

  // The layer the entity lies on ("0" unless placed elsewhere).
  const std::string& Layer() const { return layer_; }
  void SetLayer(std::string layer) { layer_ = std::move(layer); }
  // On a locked layer the entity refuses every change made through the object model.
  bool OnLockedLayer() const;

 protected:
  // Defines the members every entity has: EntityName, ObjectName, Layer, GetBoundingBox, Rotate,
  // Update.
  Entity(std::shared_ptr<Context> context, std::string objectName, std::string typeName,
         std::string entityName);

  // A property put that a locked layer refuses, like every change to the entity.
  void DefinePut(const std::string& member, Putter putter);
  // Throws the automation error a real drawing gives for a change on a locked layer.
  void RequireUnlocked() const;

 private:
  std::string typeName_;
  std::string entityName_;
  std::string layer_ = "0";
};

// A raster image: a picture file placed with its lower-left corner at the insertion point,
// ImageWidth by ImageHeight drawing units, turned by Rotation about that corner.
class RasterImage : public Entity {
 public:
  struct Placement {
    std::string file;       // where the application found the image file (what it shows)
    Point origin;           // insertion point: the lower-left corner
    double imageWidth = 1;  // size in drawing units
    double imageHeight = 1;
    double pixelWidth = 1;  // the file's size in pixels, as the object model reports it
    double pixelHeight = 1;
    double rotation = 0;  // radians, counter-clockwise
  };

  RasterImage(std::shared_ptr<Context> context, Placement placement);

  const std::string& File() const { return placement_.file; }
  // What ImageFile reports: the path as saved in the drawing, which need not be where the file
  // was found (File); empty: File.
  const std::string& SavedPath() const { return savedPath_.empty() ? placement_.file : savedPath_; }
  void SetSavedPath(std::string path) { savedPath_ = std::move(path); }
  const Point& Origin() const { return placement_.origin; }
  double ImageWidth() const { return placement_.imageWidth; }
  double ImageHeight() const { return placement_.imageHeight; }
  double PixelWidth() const { return placement_.pixelWidth; }
  double PixelHeight() const { return placement_.pixelHeight; }
  double Rotation() const { return placement_.rotation; }

  // The angle is kept in [0, 2π), as the CAD application keeps it.
  void SetRotation(double radians);
  // Both sizes positive; throws E_INVALIDARG otherwise.
  void SetSize(double imageWidth, double imageHeight);
  void SetOrigin(const Point& origin) { placement_.origin = origin; }
  // Scales the image about `base` (its size and its insertion point's distance from `base`).
  void ScaleAbout(const Point& base, double factor);

  // Lower-left, lower-right, upper-right, upper-left, as placed in the drawing.
  std::vector<Point> Corners() const;

  Bounds BoundingBox() const override;
  void RotateAbout(const Point& base, double angle) override;

 private:
  Placement placement_;
  std::string savedPath_;
};

// What the two kinds of polyline share: vertices, Coordinates, Closed, rotation and box.
class PolylineEntity : public Entity {
 public:
  const std::vector<Point>& Vertices() const { return vertices_; }
  void SetVertices(std::vector<Point> vertices);  // at least two
  bool Closed() const { return closed_; }
  // Numbers per vertex in Coordinates: 2 (x, y) for a lightweight polyline, 3 for a heavy one.
  int CoordinateDimension() const { return dimension_; }

  Bounds BoundingBox() const override;
  void RotateAbout(const Point& base, double angle) override;

 protected:
  PolylineEntity(std::shared_ptr<Context> context, std::string objectName, std::string typeName,
                 std::string entityName, int dimension, std::vector<Point> vertices, bool closed);

 private:
  rectiq::cad::Variant CoordinatesVariant() const;
  void PutCoordinates(const rectiq::cad::Variant& value);

  int dimension_;
  std::vector<Point> vertices_;
  bool closed_;
};

// The lightweight polyline ("LWPOLYLINE", "AcDbPolyline"): planar, Coordinates x1, y1, x2, ...;
// its vertices' z is its elevation, 0 here.
class LightweightPolyline : public PolylineEntity {
 public:
  LightweightPolyline(std::shared_ptr<Context> context, std::vector<Point> vertices,
                      bool closed = false);
};

// The heavy 2D polyline ("POLYLINE", "AcDb2dPolyline"): the older entity with one vertex object
// per point; Coordinates gives x, y, z per vertex.
class HeavyPolyline : public PolylineEntity {
 public:
  HeavyPolyline(std::shared_ptr<Context> context, std::vector<Point> vertices, bool closed = false);
};

}  // namespace simcad
