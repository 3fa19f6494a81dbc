// Faults in turn: each workflow and each CAD command runs against the simulated CAD application
// with its 1st, 2nd, 3rd ... automation call failing, until a run needs fewer calls than that.
// After every run the tool and the drawing must be as a careful program leaves them: the main
// window back to normal, the polyline and the image turned back, FILEDIA 1 again, no partial or
// stale file, Edit4 changed only for a PNG that was written (and naming it), no error let out
// to the default handling, the message filter still the one registered at start, the drawing
// window's device context given back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cad/entity_picking.h"
#include "cad/product_rules.h"
#include "cad/traced_running_objects.h"
#include "engine/raster.h"
#include "platform/image_codec.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "simcad/bitmap_writer.h"
#include "simcad/command_line.h"
#include "simcad/drawing.h"
#include "simcad/entity.h"
#include "simcad/geometry.h"
#include "simcad/simulated_screen.h"
#include "tests/workflows/workflow_fixture.h"
#include "workflows/capture_workflow.h"
#include "workflows/outlets.h"

namespace rectiq::workflows {
namespace {

enum class Command { kSelectAndCorrect, kAttach, kRealSize };

struct SweepCase {
  const char* name;
  Command command;
  const char* progId;
  bool capture;  // CheckBox3: the screen-capture route
};

const SweepCase kSweepCases[] = {
    {"ImageFileRoute", Command::kSelectAndCorrect, "BricscadApp.AcadApplication", false},
    {"CaptureWindowCopy", Command::kSelectAndCorrect, "BricscadApp.AcadApplication", true},
    {"CaptureExport", Command::kSelectAndCorrect, "AutoCAD.Application.24", true},
    {"Attach", Command::kAttach, "BricscadApp.AcadApplication", false},
    {"RealSize", Command::kRealSize, "ZWCAD.Application", false},
};

// The photograph 240 x 200 pixels, one drawing unit per pixel, inserted turned by 30 degrees
// about its corner; the trapezoid traced over it turned with it.
constexpr double kRotation = std::numbers::pi / 6;
const std::vector<simcad::Point> kTrapezoid = {
    {40, 189, 0}, {200, 189, 0}, {220, 11, 0}, {20, 11, 0}};

// The export a request before this one left beside the executable: it must never be taken for
// this request's view.
constexpr int kStaleExportSide = 3;

class FaultSweepTest : public WorkflowTest, public ::testing::WithParamInterface<SweepCase> {
 public:
  // A fresh CAD application with the drawing, the user's picks and answers scripted, and the
  // folder as the previous request left it.
  void Arrange() {
    const SweepCase& c = GetParam();
    SetTarget(c.progId);
    form.CheckBox3.SetChecked(c.capture);
    screen.Show(cad->ActiveDocument());
    Document().SetView({{0, 0, 0}, 400, 1024, 768});
    image = Drawing().AddRasterImage({.file = photoPath,
                                      .origin = {0, 0, 0},
                                      .imageWidth = 240,
                                      .imageHeight = 200,
                                      .pixelWidth = 240,
                                      .pixelHeight = 200,
                                      .rotation = kRotation});
    std::vector<simcad::Point> vertices;
    for (const simcad::Point& v : kTrapezoid) {
      vertices.push_back(simcad::RotatePoint(v, {0, 0, 0}, kRotation));
    }
    polyline = Drawing().AddLightweightPolyline(vertices, true);
    Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));
    simcad::CommandScript& script = Document().GetCommandLine().Script();
    script.insertionPoints.push_back(simcad::Point{300, 300, 0});
    script.imageSizeAnswers.push_back(simcad::ImageSizeAnswer{image, 120});

    std::error_code ignored;
    std::filesystem::remove_all(folder / "IMAGE", ignored);
    std::filesystem::create_directories(folder / "IMAGE");
    simcad::WriteBitmapFile(engine::Raster(kStaleExportSide, kStaleExportSide), File("rectiq.bmp"));
    form.Edit4.SetText(earlierOutput);
    backend.ClearJournal();

    verticesBefore = polyline->Vertices();
    filterBefore = filters.Current();
  }

  void Act() {
    switch (GetParam().command) {
      case Command::kSelectAndCorrect:
        ClickSelect();
        break;
      case Command::kAttach:
        backend.Click(form.Button7);
        break;
      case Command::kRealSize:
        backend.Click(form.Button9);
        break;
    }
  }

  // The invariants after one run; `failedCall` says which call failed ("" for none).
  void ExpectCleanEnd(const std::string& failedCall) {
    SCOPED_TRACE("failed call: " + (failedCall.empty() ? std::string("none") : failedCall));
    EXPECT_EQ(form.GetWindowState(), ui::WindowState::kNormal);
    EXPECT_EQ(filters.Current(), filterBefore);
    EXPECT_EQ(screen.OpenCanvases(), 0);

    // The drawing as the user left it (an imgSize answer may resize the image, not turn it).
    ASSERT_EQ(polyline->Vertices().size(), verticesBefore.size());
    for (std::size_t i = 0; i < verticesBefore.size(); ++i) {
      EXPECT_NEAR(polyline->Vertices()[i].x, verticesBefore[i].x, 1e-9) << "vertex " << i;
      EXPECT_NEAR(polyline->Vertices()[i].y, verticesBefore[i].y, 1e-9) << "vertex " << i;
    }
    EXPECT_EQ(image->Rotation(), kRotation);
    EXPECT_EQ(Document().Variable("FILEDIA").AsInt(), 1);

    // Only the messages a user is meant to see; an error let out would show its own text. A
    // failing ActiveDocument of a correction request (no drawing open) is told with its text.
    const bool documentFailed = failedCall.starts_with("Application.ActiveDocument ");
    for (const std::string& text : MessageTexts()) {
      const bool told = documentFailed && GetParam().command == Command::kSelectAndCorrect &&
                        text.find("ActiveDocument") != std::string::npos;
      EXPECT_TRUE(text == cad::kNoPolylineMessage || text == kVertexCountMessage || told) << text;
    }

    // Files: no temporary or partial file anywhere; a PNG only whole and named in Edit4.
    const std::set<std::string> expected = {"photo.png", "earlier.png", "imageSize.lsp",
                                            "rectiq.bmp", "IMAGE"};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = platform::Utf8FromPath(entry.path().filename());
      EXPECT_TRUE(expected.count(name)) << "left behind: " << name;
    }
    const std::vector<std::string> outputs = OutputFiles();
    ASSERT_LE(outputs.size(), 1u);
    if (outputs.empty()) {
      EXPECT_EQ(form.Edit4.Text(), earlierOutput);
      return;
    }
    const std::string written = platform::Utf8FromPath(folder / "IMAGE" / outputs[0]);
    EXPECT_EQ(form.Edit4.Text(), written);
    EXPECT_FALSE(platform::LoadSourceRaster(written).Empty());
    if (GetParam().capture &&
        cad::ProductRulesFor(GetParam().progId).captureRoute == cad::CaptureRoute::kExport) {
      // The picture came from this request's export, not from the stale one.
      EXPECT_NE(platform::LoadSourceRaster(File("rectiq.bmp")).Width(), kStaleExportSide);
    }
  }

  const std::string photoPath = WritePhoto("photo.png", MakePhoto(240, 200));
  const std::string earlierOutput = WritePhoto("earlier.png", MakePhoto(8, 6));
  simcad::InstalledScreen screen;
  std::shared_ptr<simcad::RasterImage> image;
  std::shared_ptr<simcad::LightweightPolyline> polyline;
  std::vector<simcad::Point> verticesBefore;
  cad::MessageFilterInterface* filterBefore = nullptr;
};

TEST_P(FaultSweepTest, EveryCallFailingInTurnEndsCleanly) {
  std::ofstream(folder / "imageSize.lsp") << "(defun c:imgSize () (princ))\n";

  // Without a fault the command does its work: the sweep covers every call it makes.
  Arrange();
  Act();
  ExpectCleanEnd("");
  const std::int64_t callsNeeded = cad->CallCount();
  ASSERT_GT(callsNeeded, 0);
  if (GetParam().command == Command::kSelectAndCorrect) {
    EXPECT_EQ(OutputFiles().size(), 1u) << "the request without a fault wrote no PNG";
  } else {
    EXPECT_EQ(Document().GetCommandLine().History().size(),
              GetParam().command == Command::kAttach ? 1u : 2u);
  }

  int runs = 0;
  for (std::int64_t n = 1;; ++n) {
    Arrange();
    cad->FailCall(n);
    platform::RecordingTrace trace;
    const platform::TraceSeam::ScopedOverride useTrace(trace);
    Act();
    if (cad->CallCount() < n) break;  // the run ended before its n-th call: swept
    const simcad::JournalEntry& failed = cad->GetJournal().Entries().at(std::size_t(n - 1));
    ASSERT_NE(failed.error, 0) << "call " << n << " did not fail";
    const std::string failedCall =
        failed.object + "." + failed.member + " (call " + std::to_string(n) + ")";
    ExpectCleanEnd(failedCall);
    // Every failure the tool passes over reaches the one place the trace reads.
    const std::vector<std::string> swallowed = trace.Texts(platform::TraceKind::kSwallowed);
    EXPECT_TRUE(std::any_of(swallowed.begin(), swallowed.end(),
                            [&](const std::string& text) {
                              return text.find(failed.member + ": " + simcad::Fault{}.text) !=
                                     std::string::npos;
                            }))
        << failedCall << " passed over without a word";
    ++runs;
    ASSERT_LT(n, 10 * callsNeeded) << "the sweep does not end";
  }
  // A failing call leaves the calls before it as they were: one run per call of the command.
  EXPECT_EQ(runs, callsNeeded);
}

// The trace on (every object wrapped, every call recorded): the same calls with the same answers
// on every path, with each call failing in turn as without a fault.
TEST_P(FaultSweepTest, TheTracedConversationIsTheSameOnEveryPath) {
  std::ofstream(folder / "imageSize.lsp") << "(defun c:imgSize () (princ))\n";
  struct Run {
    std::vector<std::string> journal;
    std::vector<std::string> messages;
    std::vector<ui::WindowState> windowStates;
    std::string edit4;
    std::size_t outputs = 0;
    bool operator==(const Run&) const = default;
  };
  const auto run = [&](std::int64_t failingCall, bool traced) {
    Arrange();
    if (failingCall > 0) cad->FailCall(failingCall);
    platform::RecordingTrace trace;
    cad::TracedRunningObjects objects(registry);
    std::optional<platform::TraceSeam::ScopedOverride> useTrace;
    std::optional<cad::RunningObjectsSeam::ScopedOverride> useObjects;
    if (traced) {
      useTrace.emplace(trace);
      useObjects.emplace(objects);
    }
    Act();
    if (traced) {
      EXPECT_FALSE(trace.Texts(platform::TraceKind::kCall).empty());
    }
    return Run{cad->GetJournal().Lines(), MessageTexts(), backend.WindowStates(form),
               form.Edit4.Text() == earlierOutput ? "unchanged" : "changed", OutputFiles().size()};
  };
  const std::int64_t callsNeeded = [&] {
    run(0, false);
    return cad->CallCount();
  }();
  for (std::int64_t n = 0; n <= callsNeeded; ++n) {
    const Run plain = run(n, false);
    EXPECT_TRUE(run(n, true) == plain) << "call " << n << " failing";
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultSweepTest, ::testing::ValuesIn(kSweepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rectiq::workflows
