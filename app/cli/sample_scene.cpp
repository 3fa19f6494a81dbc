#include "app/cli/sample_scene.h"

#include <cmath>
#include <numbers>

namespace rectiq::app {

namespace {

constexpr double kUnitsPerPixel = 0.25;         // the photo's scale in the drawing
constexpr double kRotationDegrees = 20;         // the photo is inserted turned
const simcad::Point kInsertion{1000.0, 500.0};  // its lower-left corner

// The drawing point of the centre of photo pixel (column, row), for the photo placed at
// kInsertion, kUnitsPerPixel units a pixel, turned by `rotation` about its insertion point.
simcad::Point DrawingPointOfPixel(int column, int row, int photoHeight, double rotation) {
  const double u = (column + 0.5) * kUnitsPerPixel;
  const double v = (photoHeight - (row + 0.5)) * kUnitsPerPixel;
  return {kInsertion.x + u * std::cos(rotation) - v * std::sin(rotation),
          kInsertion.y + u * std::sin(rotation) + v * std::cos(rotation), 0};
}

}  // namespace

simcad::Scene MakeSampleScene(const SamplePhoto& sample, const std::string& photoFile,
                              const std::string& progId, int screenWidth, int screenHeight) {
  simcad::Scene scene;
  scene.progId = progId;
  const double rotation = kRotationDegrees * std::numbers::pi / 180;
  const int pw = sample.photo.Width(), ph = sample.photo.Height();
  simcad::SceneEntity image;
  image.type = simcad::SceneEntity::Type::kImage;
  image.file = photoFile;
  image.insertion = kInsertion;
  image.imageWidth = pw * kUnitsPerPixel;
  image.imageHeight = ph * kUnitsPerPixel;
  image.pixelWidth = pw;
  image.pixelHeight = ph;
  image.rotation = rotation;
  scene.entities.push_back(image);

  simcad::SceneEntity outline;
  outline.type = simcad::SceneEntity::Type::kLightweightPolyline;
  outline.closed = true;
  for (const auto& corner : sample.quad)
    outline.vertices.push_back(DrawingPointOfPixel(corner.x, corner.y, ph, rotation));
  scene.entities.push_back(outline);

  // The drawing window shows the whole photo: the view zoomed to the image's box, as the
  // drawing computes it.
  scene.view.screenWidth = screenWidth;
  scene.view.screenHeight = screenHeight;
  const auto application = simcad::BuildApplication(scene);
  const auto& placed = application->ActiveDocument()->GetDrawing().Entities().front();
  const simcad::Bounds box = placed->BoundingBox();
  scene.view = simcad::ZoomedToWindow(scene.view, box.min, box.max);
  return scene;
}

}  // namespace rectiq::app
