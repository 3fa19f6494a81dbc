#include "simcad/selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simcad/application.h"
#include "tests/simcad/failure_of.h"

namespace simcad {
namespace {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::Argument;
using rectiq::cad::VarType;

TEST(PatternTest, TypePatternLists) {
  struct Case {
    const char* patterns;
    const char* type;
    bool matches;
  };
  const Case cases[] = {
      {"IMAGE,*POLYLINE", "IMAGE", true},
      {"IMAGE,*POLYLINE", "LWPOLYLINE", true},
      {"IMAGE,*POLYLINE", "POLYLINE", true},
      {"IMAGE,*POLYLINE", "LINE", false},
      {"IMAGE,*POLYLINE", "CIRCLE", false},
      {"IMAGE,*POLYLINE", "IMAGEX", false},
      {"image,*polyline", "LWPOLYLINE", true},
      {"?WPOLYLINE", "LWPOLYLINE", true},
      {"?POLYLINE", "POLYLINE", false},
      {"*LINE*", "LWPOLYLINE", true},
      {"L*E", "LINE", true},
      {"L*E", "LWPOLYLINES", false},
      {"*", "CIRCLE", true},
      {"CIRCLE,", "LINE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPatternList(c.patterns, c.type), c.matches) << c.patterns << " " << c.type;
  }
}

class SelectionTest : public ::testing::Test {
 protected:
  std::shared_ptr<Application> app_ = Application::Create("BricscadApp.AcadApplication");
  std::shared_ptr<Document> document_ = app_->ActiveDocument();
  Drawing& drawing_ = document_->GetDrawing();
  std::shared_ptr<RasterImage> image_ =
      drawing_.AddRasterImage({"photo.png", {0, 0, 0}, 64, 48, 64, 48, 0});
  std::shared_ptr<LightweightPolyline> light_ =
      drawing_.AddLightweightPolyline({{1, 1}, {9, 1}, {9, 7}, {1, 7}}, true);
  std::shared_ptr<HeavyPolyline> heavy_ = drawing_.AddHeavyPolyline({{0, 0, 0}, {5, 5, 0}});

  rectiq::cad::DispatchPtr Sets() { return document_->Get("SelectionSets").AsDispatch(); }
  rectiq::cad::DispatchPtr AddSet(const std::string& name) {
    Variant byRef(name);
    return Sets()->Call("Add", {Argument::ByRef(byRef)}).AsDispatch();
  }
  // SelectOnScreen with a type filter, passed as the tool passes it.
  static void SelectOnScreen(rectiq::cad::Dispatch& set, const std::string& patterns) {
    Variant types = Variant::Int16s({0});
    Variant data = Variant::Array(VarType::kVariant, {Variant(patterns)});
    set.Call("SelectOnScreen", {Argument::ByRef(types), Argument::ByRef(data)});
  }
  static std::vector<std::string> Names(rectiq::cad::Dispatch& set) {
    std::vector<std::string> names;
    const int count = set.Get("Count").AsInt();
    for (int i = 0; i < count; ++i) {
      names.push_back(set.Get("Item", {Variant(i)}).AsDispatch()->Get("EntityName").AsString());
    }
    return names;
  }
};

TEST_F(SelectionTest, SelectOnScreenTakesThePicksThatPassTheFilter) {
  const auto set = AddSet("ssTemp");
  // Picked in this order, the polyline twice.
  drawing_.ScriptPick(Pick::Of({light_, image_, heavy_, light_}));
  SelectOnScreen(*set, "IMAGE,*POLYLINE");
  EXPECT_EQ(Names(*set),
            (std::vector<std::string>{"AcDbPolyline", "AcDbRasterImage", "AcDb2dPolyline"}));
  EXPECT_EQ(set->Get("Item", {Variant(0)}).AsDispatch(), light_);

  set->Call("Clear");
  EXPECT_EQ(set->Get("Count"), Variant(0));
  drawing_.ScriptPick(Pick::Of({light_, image_, heavy_}));
  SelectOnScreen(*set, "IMAGE");
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"AcDbRasterImage"}));

  // Item beyond the set fails.
  EXPECT_EQ(FailureOf([&] { set->Get("Item", {Variant(1)}); }), hresult::kInvalidArg);
  // A filter whose arrays do not pair up is refused.
  Variant types = Variant::Int16s({0, 0});
  Variant data = Variant::Array(VarType::kVariant, {Variant("IMAGE")});
  EXPECT_EQ(FailureOf([&] {
              set->Call("SelectOnScreen", {Argument::ByRef(types), Argument::ByRef(data)});
            }),
            hresult::kInvalidArg);
}

TEST_F(SelectionTest, CancelledAndEmptySelections) {
  const auto set = AddSet("ssTemp");
  drawing_.ScriptPick(Pick::Cancel());
  drawing_.ScriptPick(Pick::EndEmpty());
  EXPECT_EQ(FailureOf([&] { SelectOnScreen(*set, "IMAGE,*POLYLINE"); }), hresult::kException);
  EXPECT_EQ(set->Get("Count"), Variant(0));
  EXPECT_EQ(FailureOf([&] { SelectOnScreen(*set, "IMAGE,*POLYLINE"); }), 0);
  EXPECT_EQ(set->Get("Count"), Variant(0));
  // Nothing scripted and nobody at the screen: the selection ends empty.
  EXPECT_EQ(FailureOf([&] { SelectOnScreen(*set, "IMAGE,*POLYLINE"); }), 0);
  EXPECT_EQ(set->Get("Count"), Variant(0));
}

TEST_F(SelectionTest, InteractivePickerGetsTheFilter) {
  std::vector<std::string> admitted;
  drawing_.SetInteractivePicker([&](const EntityFilter& filter) {
    for (const auto& entity : drawing_.Entities()) {
      if (filter.Admits(*entity)) admitted.push_back(entity->TypeName());
    }
    return Pick::Of({heavy_});
  });
  const auto set = AddSet("ssTemp");
  SelectOnScreen(*set, "*POLYLINE");
  EXPECT_EQ(admitted, (std::vector<std::string>{"LWPOLYLINE", "POLYLINE"}));
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"AcDb2dPolyline"}));
}

TEST_F(SelectionTest, SelectionSetLifecycle) {
  const auto set = AddSet("ssTemp");
  EXPECT_EQ(set->Get("Name"), Variant("ssTemp"));
  EXPECT_EQ(Sets()->Get("Count"), Variant(1));
  EXPECT_EQ(Sets()->Get("Item", {Variant(0)}).AsDispatch(), set);
  EXPECT_EQ(Sets()->Get("Item", {Variant("SSTEMP")}).AsDispatch(), set);
  // A second set of that name (in any letter case) fails and leaves the first alone.
  EXPECT_EQ(FailureOf([&] { AddSet("ssTemp"); }), hresult::kException);
  EXPECT_EQ(FailureOf([&] { AddSet("SSTEMP"); }), hresult::kException);
  EXPECT_EQ(Sets()->Get("Count"), Variant(1));

  const auto other = AddSet("other");
  set->Call("Delete");
  EXPECT_EQ(Sets()->Get("Count"), Variant(1));
  EXPECT_EQ(Sets()->Get("Item", {Variant(0)}).AsDispatch(), other);
  EXPECT_EQ(FailureOf([&] { Sets()->Get("Item", {Variant("ssTemp")}); }), hresult::kInvalidArg);
  // A deleted set answers no more; the name is free again.
  EXPECT_EQ(FailureOf([&] { set->Get("Count"); }), hresult::kException);
  const auto again = AddSet("ssTemp");
  EXPECT_NE(again, set);
  EXPECT_EQ(Sets()->Get("Count"), Variant(2));
}

}  // namespace
}  // namespace simcad
