// The attach and real-size buttons of the main window, and the guard that keeps commands from
// nesting while one of them waits for the CAD application (the commands themselves are tested
// with the CAD layer).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/command_in_progress.h"
#include "app/main_window.h"
#include "cad/cad_commands.h"
#include "cad/running_objects.h"
#include "engine/raster.h"
#include "platform/clock.h"
#include "shell_fixture.h"
#include "simcad/application.h"
#include "simcad/bitmap_writer.h"
#include "simcad/command_line.h"
#include "ui/application.h"

namespace rectiq::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = ui::WindowState;

class CadCommandButtonsTest : public ShellTest {
 protected:
  CadCommandButtonsTest() {
    form_.SetTarget(cad::Target("BricscadApp.AcadApplication", "BricsCAD"));
    cad_->RegisterIn(runningObjects_);
    simcad::WriteBitmapFile(engine::Raster(4, 3), File("corrected.bmp"));
    Write("imageSize.lsp", "(defun c:imgSize () (princ))\n");
    form_.Edit4.SetText(File("corrected.bmp"));
  }

  simcad::CommandLine& CommandLine() { return cad_->ActiveDocument()->GetCommandLine(); }
  std::vector<std::string> TypedLines() {
    std::vector<std::string> lines;
    for (const simcad::CommandRecord& record : CommandLine().History())
      lines.push_back(record.line);
    return lines;
  }

  platform::VirtualClock clock_;
  platform::ClockSeam::ScopedOverride useClock_{clock_};
  cad::InProcessRunningObjects runningObjects_;
  cad::RunningObjectsSeam::ScopedOverride useRunningObjects_{runningObjects_};
  std::shared_ptr<simcad::Application> cad_ =
      simcad::Application::Create("BricscadApp.AcadApplication");
  ui::Application application_;  // its message pump is the headless backend's
  MainWindow form_;
};

TEST_F(CadCommandButtonsTest, ButtonsRunTheirCommandsWithTheWindowMinimisedMeanwhile) {
  CommandLine().Script().insertionPoints.push_back(simcad::Point{1, 2, 0});

  backend.Click(form_.Button7);
  backend.Click(form_.Button9);

  ASSERT_EQ(CommandLine().History().size(), 3u);
  EXPECT_EQ(TypedLines()[0],
            cad::kCancelRunningCommand +
                *cad::AttachLine(File("corrected.bmp"), form_.CurrentTarget().Rules()));
  EXPECT_EQ(TypedLines()[2], "\x1B\x1BimgSize\r");
  EXPECT_THAT(backend.WindowStates(form_),
              ElementsAre(State::kMinimized, State::kNormal, State::kMinimized, State::kNormal));
  EXPECT_FALSE(CommandInProgress::Running());
}

TEST_F(CadCommandButtonsTest, EmptyOutputPathSendsNothingAndLeavesTheWindowNormal) {
  form_.Edit4.SetText("");
  backend.Click(form_.Button7);
  EXPECT_THAT(CommandLine().History(), IsEmpty());
  EXPECT_THAT(backend.WindowStates(form_), IsEmpty());
  EXPECT_EQ(form_.GetWindowState(), State::kNormal);
}

// The commands go to the target the window holds and follow its product: the attach line's form
// and the state object asked while the user places the image are ZWCAD's once it is the target.
TEST_F(CadCommandButtonsTest, CommandsGoToTheTargetTheWindowHolds) {
  const auto zwcad = simcad::Application::Create("ZWCAD.Application");
  zwcad->RegisterIn(runningObjects_);
  simcad::CommandLine& zwcadLine = zwcad->ActiveDocument()->GetCommandLine();
  zwcadLine.Script().insertionPoints.push_back(simcad::Point{1, 2, 0});
  zwcadLine.Script().attachBusyPolls = 1;
  form_.SetTarget(cad::Target("ZWCAD.Application", "ZWCAD"));

  backend.Click(form_.Button7);

  ASSERT_EQ(zwcadLine.History().size(), 1u);
  EXPECT_TRUE(
      zwcadLine.History()[0].line.starts_with("\x1B\x1B(vl-cmdf \"_.-IMAGE\" \"_Attach\" \""))
      << zwcadLine.History()[0].line;
  EXPECT_EQ(zwcad->GetJournal().Count("ZcadState.IsQuiescent"), 2);  // busy once, then idle
  EXPECT_EQ(zwcad->GetJournal().Count("AcadState.IsQuiescent"), 0);
  EXPECT_TRUE(cad_->GetJournal().Entries().empty());
}

// While the attachment waits for the user, the tool pumps its messages: clicks on the other
// commands (and on the same one) arrive then and are ignored. Afterwards commands run again.
TEST_F(CadCommandButtonsTest, ClicksWhileACommandWaitsAreIgnored) {
  CommandLine().Script().insertionPoints.push_back(simcad::Point{1, 2, 0});
  CommandLine().Script().attachBusyPolls = 3;
  int clicksDuringWait = 0;
  backend.onProcessMessages = [&] {
    ++clicksDuringWait;
    EXPECT_TRUE(CommandInProgress::Running());
    backend.Click(form_.Button9);
    backend.Click(form_.Button7);
    backend.Click(form_.Button6);
  };

  backend.Click(form_.Button7);

  EXPECT_EQ(clicksDuringWait, 3);
  EXPECT_EQ(CommandLine().History().size(), 1u);                     // the attach line alone
  EXPECT_EQ(cad_->GetJournal().Count("Document.SelectionSets"), 0);  // no picking started
  EXPECT_THAT(backend.WindowStates(form_), ElementsAre(State::kMinimized, State::kNormal));
  EXPECT_THAT(backend.MessageBoxes(), IsEmpty());

  backend.onProcessMessages = nullptr;
  backend.Click(form_.Button9);
  EXPECT_EQ(CommandLine().History().size(), 3u);
}

}  // namespace
}  // namespace rectiq::app
