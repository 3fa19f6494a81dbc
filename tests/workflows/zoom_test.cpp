// The CAD side of the view-to-screen mapping against the simulated CAD application: the zoom
// requests by product and the view read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/variant.h"
#include "platform/clock.h"
#include "platform/locale_format.h"
#include "simcad/application.h"
#include "workflows/view_to_screen.h"

namespace rectiq::workflows {
namespace {

// The box of the worked rectangle example, expanded by its margin.
const ZoomBox kBox{{24, 168, 0}, {232, 24, 0}};
const std::string kZoomWindow = "Application.ZoomWindow call(&R8[](24, 168, 0), &R8[](232, 24, 0))";

TEST(ZoomToBoxTest, ZoomFormByProduct) {
  struct Case {
    const char* progId;
    std::vector<std::string> calls;
    std::int64_t pauseMs;
  };
  const Case cases[] = {
      {"BricscadApp.AcadApplication", {kZoomWindow}, 100},
      {"Gcad.Application", {kZoomWindow, kZoomWindow}, 100},  // twice for GstarCAD
      {"GCAD.Application", {kZoomWindow}, 100},               // the test is case-sensitive
      {"Pcad.Application", {kZoomWindow}, 100},
      // "PCAD" anywhere: the command line, with a decimal point although the user's separator
      // is a comma.
      {"XPCAD.Application",
       {"Document.SendCommand call(BSTR(\"\x1B\x1B_.ZOOM _W\r24.000,168.000\r232.000,24.000\r\"))"},
       500},
  };
  platform::FixedLocale comma(',');
  platform::LocaleSeam::ScopedOverride locale(comma);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    const auto app = simcad::Application::Create(c.progId);
    platform::VirtualClock clock;
    platform::ClockSeam::ScopedOverride useClock(clock);

    ZoomToBox(cad::Variant(cad::DispatchPtr(app)),
              cad::Variant(cad::DispatchPtr(app->ActiveDocument())), kBox,
              cad::ProductRulesFor(c.progId));

    EXPECT_EQ(app->GetJournal().Lines(), c.calls);
    EXPECT_EQ(clock.TotalSleptMs(), c.pauseMs);
    EXPECT_EQ(clock.SleepCount(), 1);
  }
}

TEST(ReadViewGeometryTest, ReadsCentreSizeAndScreenInOrderAndRoundsTheScreenSize) {
  const auto app = simcad::Application::Create("BricscadApp.AcadApplication");
  simcad::Document& document = *app->ActiveDocument();
  document.DefineVariable("VIEWCTR", cad::Variant::Point(128, 96, 0));
  document.DefineVariable("VIEWSIZE", cad::Variant(192.0));
  // Halves to the even neighbour.
  document.DefineVariable("SCREENSIZE", cad::Variant::Doubles({1024.5, 767.5}));

  ViewGeometry view = ReadViewGeometry(cad::Variant(cad::DispatchPtr(app->ActiveDocument())));
  ComputeViewScale(view);

  EXPECT_EQ(app->GetJournal().Lines(),
            (std::vector<std::string>{"Document.GetVariable call(BSTR(\"VIEWCTR\"))",
                                      "Document.GetVariable call(BSTR(\"VIEWSIZE\"))",
                                      "Document.GetVariable call(BSTR(\"SCREENSIZE\"))"}));
  EXPECT_EQ(view.cx, 128);
  EXPECT_EQ(view.cy, 96);
  EXPECT_EQ(view.ViewSize, 192);
  EXPECT_EQ(view.sw, 1024);
  EXPECT_EQ(view.sh, 768);
  EXPECT_EQ(view.UnitsPerPixel, 0.25);
}

TEST(ReadViewGeometryTest, AScreenSizeOfOneNumberIsAFailure) {
  const auto app = simcad::Application::Create("BricscadApp.AcadApplication");
  app->ActiveDocument()->DefineVariable("SCREENSIZE", cad::Variant::Doubles({1024}));
  EXPECT_THROW(ReadViewGeometry(cad::Variant(cad::DispatchPtr(app->ActiveDocument()))),
               cad::AutomationError);
}

}  // namespace
}  // namespace rectiq::workflows
