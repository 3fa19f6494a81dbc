#include "simcad/entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "simcad/application.h"
#include "tests/simcad/failure_of.h"

namespace simcad {
namespace {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::Argument;
using rectiq::cad::VarType;

constexpr double kPi = std::numbers::pi;

class EntityTest : public ::testing::Test {
 protected:
  std::shared_ptr<Application> app_ = Application::Create("BricscadApp.AcadApplication");
  Drawing& drawing_ = app_->ActiveDocument()->GetDrawing();

  std::shared_ptr<RasterImage> Image(Point origin, double w, double h, double rotation = 0) {
    return drawing_.AddRasterImage({"photo.png", origin, w, h, 640, 480, rotation});
  }

  // GetBoundingBox called as the tool calls it: two variants by reference.
  static Bounds BoxOf(rectiq::cad::Dispatch& entity) {
    Variant min, max;
    entity.Call("GetBoundingBox", {Argument::ByRef(min), Argument::ByRef(max)});
    return {PointFromVariant(min), PointFromVariant(max)};
  }
};

void ExpectNear(const Point& actual, const Point& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

TEST_F(EntityTest, BoundingBoxOfARotatedImage) {
  struct Case {
    double rotation;
    Bounds box;
  };
  // 40 x 30 drawing units with the insertion point (10, 20), turned counter-clockwise about it.
  const double h = std::sqrt(0.5);  // sin and cos of 45°
  const Case cases[] = {
      {0, {{10, 20, 0}, {50, 50, 0}}},
      {kPi / 2, {{-20, 20, 0}, {10, 60, 0}}},
      {kPi, {{-30, -10, 0}, {10, 20, 0}}},
      {kPi / 4, {{10 - 30 * h, 20, 0}, {10 + 40 * h, 20 + 70 * h, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const auto image = Image({10, 20, 0}, 40, 30, c.rotation);
    const Bounds box = BoxOf(*image);
    ExpectNear(box.min, c.box.min);
    ExpectNear(box.max, c.box.max);
  }
}

TEST_F(EntityTest, ImageMembers) {
  const auto image =
      drawing_.AddRasterImage({"C:\\photos\\photo.jpg", {1, 2, 0}, 64.07, 48.02, 640.7, 480.2, 0});
  EXPECT_EQ(image->Get("EntityName"), Variant("AcDbRasterImage"));
  EXPECT_EQ(image->Get("ImageFile"), Variant("C:\\photos\\photo.jpg"));
  // The pixel size is reported as the double it is, fraction and all.
  EXPECT_EQ(image->Get("Width"), Variant(640.7));
  EXPECT_EQ(image->Get("Height"), Variant(480.2));
  EXPECT_EQ(image->Get("ImageWidth"), Variant(64.07));
  EXPECT_EQ(image->Get("ImageHeight"), Variant(48.02));
  EXPECT_EQ(image->Get("Origin"), Variant::Point(1, 2, 0));
  EXPECT_EQ(FailureOf([&] { image->Put("Width", Variant(100.0)); }), hresult::kMemberNotFound);
  EXPECT_EQ(FailureOf([&] { image->Put("ImageWidth", Variant(0.0)); }), hresult::kInvalidArg);
  EXPECT_EQ(image->ImageWidth(), 64.07);

  // Angles are kept in [0, 2π); putting 0 or a double both work.
  image->Put("Rotation", Variant(-kPi / 2));
  EXPECT_NEAR(image->Get("Rotation").AsDouble(), 3 * kPi / 2, 1e-12);
  image->Put("Rotation", Variant(0));
  EXPECT_EQ(image->Get("Rotation"), Variant(0.0));
  image->Call("Update");
  EXPECT_EQ(app_->GetJournal().Count("RasterImage.Update"), 1);
}

TEST_F(EntityTest, RotateThenRotateBackRestoresTheCoordinates) {
  const std::vector<double> start = {12.5, 7.25, 112.5, 7.25, 92.5, 57.75, 32.5, 57.75};
  const auto polyline = drawing_.AddLightweightPolyline(
      {{12.5, 7.25}, {112.5, 7.25}, {92.5, 57.75}, {32.5, 57.75}}, true);
  Variant base = Variant::Point(40.3, 33.1, 0);
  polyline->Call("Rotate", {Argument::ByRef(base), Variant(-0.7361)});
  const std::vector<double> turned = polyline->Get("Coordinates").AsDoubles();
  EXPECT_GT(std::abs(turned[0] - start[0]), 1);
  polyline->Call("Rotate", {Argument::ByRef(base), Variant(0.7361)});
  const std::vector<double> back = polyline->Get("Coordinates").AsDoubles();
  ASSERT_EQ(back.size(), start.size());
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(back[i], start[i], 1e-9) << i;
}

TEST_F(EntityTest, PolylineRotateTurnsTheSameWayAsImageRotation) {
  // An image turned by a quarter turn has its bottom edge pointing up; a polyline along that edge
  // turned by the same angle about the insertion point must lie on it again.
  const auto image = Image({5, 5, 0}, 10, 4, kPi / 2);
  const auto polyline = drawing_.AddLightweightPolyline({{5, 5}, {15, 5}});
  Variant base = Variant::Point(5, 5, 0);
  polyline->Call("Rotate", {Argument::ByRef(base), Variant(kPi / 2)});
  const std::vector<double> c = polyline->Get("Coordinates").AsDoubles();
  const std::vector<Point> corners = image->Corners();
  ExpectNear({c[2], c[3], 0}, corners[1]);
  ExpectNear({c[2], c[3], 0}, {5, 15, 0});

  // An image turned with Rotate moves its insertion point and adds to its rotation.
  image->Call("Rotate", {Variant::Point(0, 0, 0), Variant(kPi / 2)});
  ExpectNear(image->Origin(), {-5, 5, 0});
  EXPECT_NEAR(image->Rotation(), kPi, 1e-12);
}

// A locked layer refuses every change made through the object model, as in a real drawing; what
// is read stays readable, and the entity changes nothing.
TEST_F(EntityTest, EntitiesOnALockedLayerRefuseEveryChange) {
  const auto image = Image({10, 20, 0}, 64, 48, 0.5);
  const auto polyline = drawing_.AddLightweightPolyline({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
  image->SetLayer("Photos");
  polyline->SetLayer("photos");
  app_->LockLayer("PHOTOS");
  const Bounds imageBox = image->BoundingBox();
  const std::vector<Point> vertices = polyline->Vertices();
  Variant base = Variant::Point(1, 2, 0);

  for (rectiq::cad::Dispatch* entity : {static_cast<rectiq::cad::Dispatch*>(image.get()),
                                        static_cast<rectiq::cad::Dispatch*>(polyline.get())}) {
    EXPECT_EQ(FailureOf([&] {
                entity->Call("Rotate", {Argument::ByRef(base), Variant(0.5)});
              }),
              hresult::kException);
    EXPECT_EQ(FailureOf([&] { entity->Call("Update"); }), hresult::kException);
    EXPECT_EQ(FailureOf([&] { entity->Put("Layer", Variant("0")); }), hresult::kException);
    EXPECT_EQ(FailureOf([&] { BoxOf(*entity); }), 0);
    EXPECT_EQ(entity->Get("Layer").AsString(), entity == image.get() ? "Photos" : "photos");
  }
  for (const char* member : {"Rotation", "ImageWidth", "ImageHeight"}) {
    EXPECT_EQ(FailureOf([&] { image->Put(member, Variant(1.0)); }), hresult::kException) << member;
  }
  EXPECT_EQ(FailureOf([&] {
              image->Call("ScaleEntity", {Argument::ByRef(base), Variant(2.0)});
            }),
            hresult::kException);
  EXPECT_EQ(FailureOf([&] {
              polyline->Put("Coordinates", Variant::Doubles({0, 0, 1, 1}));
            }),
            hresult::kException);
  EXPECT_EQ(image->BoundingBox(), imageBox);
  EXPECT_EQ(polyline->Vertices(), vertices);

  app_->LockLayer("photos", false);  // unlocked: changes go through again
  EXPECT_EQ(FailureOf([&] { polyline->Call("Rotate", {Argument::ByRef(base), Variant(0.5)}); }), 0);
}

TEST_F(EntityTest, LightweightAndHeavyPolylinesDifferAsInTheCadApplication) {
  const auto light = drawing_.AddLightweightPolyline({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  const auto heavy = drawing_.AddHeavyPolyline({{0, 0, 2}, {4, 0, 2}, {4, 3, 2}});
  EXPECT_EQ(light->Get("EntityName"), Variant("AcDbPolyline"));
  EXPECT_EQ(heavy->Get("EntityName"), Variant("AcDb2dPolyline"));
  EXPECT_EQ(light->TypeName(), "LWPOLYLINE");
  EXPECT_EQ(heavy->TypeName(), "POLYLINE");
  EXPECT_EQ(light->Get("Coordinates"), Variant::Doubles({0, 0, 4, 0, 4, 3}));
  EXPECT_EQ(heavy->Get("Coordinates"), Variant::Doubles({0, 0, 2, 4, 0, 2, 4, 3, 2}));

  const Bounds box = BoxOf(*heavy);
  EXPECT_EQ(box, (Bounds{{0, 0, 2}, {4, 3, 2}}));

  heavy->Put("Coordinates", Variant::Doubles({1, 1, 0, 2, 2, 0}));
  EXPECT_EQ(heavy->Vertices().size(), 2u);
  // Coordinates must hold whole vertices, two of them at least.
  EXPECT_EQ(FailureOf([&] {
              light->Put("Coordinates", Variant::Doubles({1, 2, 3}));
            }),
            hresult::kInvalidArg);
  EXPECT_EQ(FailureOf([&] {
              light->Put("Coordinates", Variant::Doubles({1, 2}));
            }),
            hresult::kInvalidArg);
  EXPECT_EQ(FailureOf([&] {
              light->Call("Rotate", {Variant(1.0), Variant(1.0)});
            }),
            hresult::kInvalidArg);
  EXPECT_EQ(light->Get("Coordinates"), Variant::Doubles({0, 0, 4, 0, 4, 3}));
}

}  // namespace
}  // namespace simcad
