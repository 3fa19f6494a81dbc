// The trace a user can switch on in the settings file and send us: with Trace=1 a run against the
// simulated CAD application leaves rectiq-trace.log beside the settings file with the automation
// calls, the typed lines, the failures passed over and each command's end; without it nothing is
// written, and either way the CAD application sees the same conversation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/version.h"
#include "cad/cad_commands.h"
#include "engine/raster.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "simcad/application.h"
#include "simcad/bitmap_writer.h"
#include "simcad/command_line.h"
#include "tests/app/shell_fixture.h"

namespace rectiq::app {
namespace {

constexpr const char* kProgId = "BricscadApp.AcadApplication";

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// What the CAD application and the user saw of a run.
struct Observed {
  std::vector<std::string> journal;
  std::vector<std::string> typed;
  std::vector<ui::WindowState> windowStates;
  std::size_t messageBoxes = 0;
  friend bool operator==(const Observed&, const Observed&) = default;
};

class RunTraceTest : public ShellTest {
 protected:
  RunTraceTest() {
    simcad::WriteBitmapFile(engine::Raster(4, 3), File("corrected.bmp"));
    Write("imageSize.lsp", "(defun c:imgSize () (princ))\n");
  }

  // The attach command, which waits through a busy answer, then the real-size command, whose
  // typed lines the CAD application refuses.
  Observed RunCommands(const std::string& settings) {
    for (const char* name : {"rectiq.ini", "rectiq-trace.log", "rectiq-trace.old.log"}) {
      std::filesystem::remove(platform::PathFromUtf8(File(name)));
    }
    Write("rectiq.ini", settings);
    const auto cad = simcad::Application::Create(kProgId);
    cad->RegisterIn(headless.running);
    simcad::CommandScript& script = cad->ActiveDocument()->GetCommandLine().Script();
    script.insertionPoints.push_back(simcad::Point{1, 2, 0});
    script.attachBusyPolls = 1;
    backend.ClearJournal();
    {
      RectiqApplication rectiq;
      MainWindow& form = rectiq.MainForm();
      form.SetTarget(cad::Target(kProgId, "BricsCAD"));
      form.Edit4.SetText(File("corrected.bmp"));
      backend.Click(form.Button7);
      cad->FailMember("SendCommand");
      backend.Click(form.Button9);
      Observed seen{
          cad->GetJournal().Lines(), {}, backend.WindowStates(form), backend.MessageBoxes().size()};
      for (const auto& record : cad->ActiveDocument()->GetCommandLine().History()) {
        seen.typed.push_back(record.line);
      }
      headless.running.Revoke(kProgId);
      return seen;
    }
  }

  platform::VirtualClock clock;
  platform::ClockSeam::ScopedOverride useClock{clock};
};

TEST_F(RunTraceTest, OnlyTraceOneWritesTheTraceAndTheKeyStaysAsTheUserWroteIt) {
  const struct {
    const char* key;  // the line in [Rectiq], "" for none
    bool traced;
  } cases[] = {{"", false}, {"Trace=0", false}, {"Trace=1", true}, {"Trace=yes", false}};
  std::optional<Observed> untraced;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Observed seen = RunCommands(std::string("[Rectiq]\r\n") + c.key + "\r\n");
    EXPECT_EQ(Exists("rectiq-trace.log"), c.traced);
    EXPECT_FALSE(Exists("rectiq-trace.old.log"));
    const std::string settings = Read("rectiq.ini");
    EXPECT_EQ(settings.find("Trace"), *c.key ? settings.find(c.key) : std::string::npos);
    // The CAD application and the user see the same run, traced or not.
    if (!untraced) untraced = seen;
    EXPECT_EQ(seen, *untraced);
  }
  ASSERT_EQ(untraced->typed.size(), 1u) << "the attach line, and the refused ones not at all";
}

TEST_F(RunTraceTest, TheTraceHoldsTheCallsTheTypedLinesTheFailuresAndTheEnds) {
  RunCommands("[Rectiq]\r\nTrace=1\r\n");
  const std::string text = Read("rectiq-trace.log");
  EXPECT_TRUE(text.ends_with("\r\n"));
  const std::vector<std::string> lines = LinesOf(text);
  const std::regex stamped(
      R"(2024-03-15 14:2\d:\d\d\.\d{3} (start|call|typed|shown|swallowed|request) +\S.*)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], stamped)) << lines[i];
  }

  const std::string attachLine =
      *cad::AttachLine(File("corrected.bmp"), cad::ProductRulesFor(kProgId));
  const std::string expected[] = {
      "start     CAD Rectiq2 - " RECTIQ_VERSION_TEXT ", settings file " + File("rectiq.ini"),
      "request   Button7Click (attach) begins; target BricsCAD (" + std::string(kProgId) +
          "); Edit4 " + File("corrected.bmp"),
      "call      GetActiveObject(\"" + std::string(kProgId) + "\") -> #1",
      "call      #1 Get ActiveDocument() -> #2",
      "typed     " + platform::VisibleControls(attachLine),
      "call      #2 Call SendCommand(BSTR(\"\\x1b\\x1b" + platform::VisibleControls(attachLine) +
          "\")) -> EMPTY",
      "call      #1 Call GetAcadState() -> #",
      "Get IsQuiescent() -> BOOL(False)",
      "request   Button7Click (attach) ends",
      "request   Button9Click (real size) begins; target BricsCAD (" + std::string(kProgId) + ")",
      "typed     (load \"",
      "Call SendCommand(BSTR(\"\\x1b\\x1b(load \"",
      "failed: SendCommand: The simulated CAD application failed the call (0x80020009)",
      "swallowed ChangeImageRealSize: the command ends: SendCommand: The simulated CAD",
      "request   Button9Click (real size) ends",
  };
  // Each expected text in its order, within the lines (after the time stamp; two may share one).
  std::size_t next = 0;
  for (const std::string& want : expected) {
    while (next < lines.size() && lines[next].find(want) == std::string::npos) ++next;
    ASSERT_LT(next, lines.size()) << "missing, or out of order: " << want << "\n" << text;
  }
}

}  // namespace
}  // namespace rectiq::app
