// The headless backend as a person at the screen: modal dialogs answered from a script, what was
// seen recorded in order, errors from handlers shown instead of escaping.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "platform/desktop.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/headless_backend.h"

namespace rectiq::ui {

// Readable journal entries in failure messages.
void PrintTo(const HeadlessBackend::Event& event, std::ostream* out) {
  *out << "{" << int(event.kind) << ", \"" << event.component << "\", \"" << event.text << "\", \""
       << event.caption << "\"}";
}

namespace {

using ::testing::ElementsAre;
using Kind = HeadlessBackend::EventKind;
using Event = HeadlessBackend::Event;

// A modal dialog whose buttons carry only modal results and no click handlers, so a click closes
// it by its result alone. `shows` counts the runs of OnShow.
class Dialog : public Form {
 public:
  Dialog() : Form("Dialog1") {
    SetBorder(BorderStyle::kDialog, {});
    SetClientSize(300, 200);
    SetPosition(FormPosition::kScreenCenter);
    Ok.SetModalResult(ModalResult::kOk);
    Cancel.SetModalResult(ModalResult::kCancel);
    OnShow = [this](Component*) { ++shows; };
  }
  Button Ok{this, "Button1"};
  Button Cancel{this, "Button2"};
  Edit Field{this, "Edit1"};
  int shows = 0;
};

class HeadlessBackendTest : public ::testing::Test {
 protected:
  // A desktop of fixed size makes the centring sums independent of the machine. Each override
  // follows the object it installs, so it is undone first.
  platform::RecordingDesktop desktop{{1280, 1024}};
  platform::DesktopSeam::ScopedOverride useDesktop{desktop};
  HeadlessBackend backend;
  BackendSeam::ScopedOverride useBackend{backend};
};

TEST_F(HeadlessBackendTest, ScriptedAnswersCloseModalDialogsInTurn) {
  Dialog dialog;
  // Answers queue up and each ShowModal uses one. The lambda runs inside ShowModal, so its checks
  // see the dialog while it is open.
  backend.AnswerModal([&](Form& shown) {
    EXPECT_EQ(&shown, &dialog);
    // The dialog is up and OnShow has run while the person acts on it.
    EXPECT_TRUE(dialog.Visible());
    EXPECT_TRUE(dialog.Modal());
    EXPECT_EQ(dialog.shows, 1);
    backend.Type(dialog.Field, "typed");
    backend.Click(dialog.Ok);
  });
  backend.AnswerModal([&](Form&) { backend.Click(dialog.Cancel); });
  backend.AnswerModal([&](Form&) {});  // looks, then closes nothing

  EXPECT_EQ(dialog.ShowModal(), ModalResult::kOk);
  EXPECT_FALSE(dialog.Visible());
  // The text typed during the first showing is still there after the dialog has closed.
  EXPECT_EQ(dialog.Field.Text(), "typed");
  EXPECT_EQ(dialog.ShowModal(), ModalResult::kCancel);
  EXPECT_EQ(dialog.ShowModal(), ModalResult::kCancel);  // left open: closed by the close box
  EXPECT_EQ(backend.PendingAnswers(), 0u);

  // Nobody to answer: closed as Cancel, and the journal says so.
  EXPECT_EQ(dialog.ShowModal(), ModalResult::kCancel);
  EXPECT_EQ(backend.Journal().back(), (Event{Kind::kHidden, "Dialog1", "", ""}));
  // The entry before the last one: the missing answer is noted first, then the hiding that follows
  // from it.
  EXPECT_EQ(backend.Journal().end()[-2], (Event{Kind::kModalUnanswered, "Dialog1", "", ""}));
  // Four calls of ShowModal, one of them unanswered, and OnShow ran once in each.
  EXPECT_EQ(dialog.shows, 4);
}

TEST_F(HeadlessBackendTest, DialogIsCentredAtItsFirstShowingOnlyAndKeepsItsPlaceAfter) {
  Dialog dialog;
  const FrameExtents frame = HeadlessBackend::kWindowFrame;
  // SetClientSize sets the inside, while Width and Height are those of the whole window, so the
  // frame is added on both sides.
  EXPECT_EQ(dialog.Width(), 300 + frame.left + frame.right);
  EXPECT_EQ(dialog.Height(), 200 + frame.top + frame.bottom);

  // The position is checked inside the answer, when the dialog is on the screen. The centring uses
  // the outer size, frame included.
  backend.AnswerModal([&](Form&) {
    EXPECT_EQ(dialog.Left(), (1280 - dialog.Width()) / 2);
    EXPECT_EQ(dialog.Top(), (1024 - dialog.Height()) / 2);
    dialog.SetLeft(10);  // the person moves it
  });
  dialog.ShowModal();
  // Centring again would undo the move to 10, so this second showing must find the dialog where it
  // was left.
  backend.AnswerModal([&](Form&) { EXPECT_EQ(dialog.Left(), 10); });
  dialog.ShowModal();
}

TEST_F(HeadlessBackendTest, JournalKeepsWhatAPersonSawInOrder) {
  Form form("Form1");
  form.SetCaption("one");
  form.SetWindowState(WindowState::kMinimized);
  // A message box belongs to no component, and with no Application alive there is no title, so
  // both fields are empty in its journal entry.
  ShowMessage("hello");
  form.SetWindowState(WindowState::kNormal);
  form.SetTopmost(true);
  form.SetCaption("two");
  form.SetCaption("two");  // no change, nothing to see

  // The form is never shown here; its changes are recorded all the same. Seven calls give six
  // entries because the repeated caption adds none.
  EXPECT_THAT(backend.Journal(), ElementsAre(Event{Kind::kCaption, "Form1", "one", ""},
                                             Event{Kind::kWindowState, "Form1", "minimized", ""},
                                             Event{Kind::kMessageBox, "", "hello", ""},
                                             Event{Kind::kWindowState, "Form1", "normal", ""},
                                             Event{Kind::kTopmost, "Form1", "topmost", ""},
                                             Event{Kind::kCaption, "Form1", "two", ""}));
  // Captions and WindowStates pick one form's entries of one kind out of the journal, in the same
  // order.
  EXPECT_THAT(backend.Captions(form), ElementsAre("one", "two"));
  EXPECT_THAT(backend.WindowStates(form),
              ElementsAre(WindowState::kMinimized, WindowState::kNormal));
}

TEST_F(HeadlessBackendTest, AnErrorInAHandlerIsShownAndTheToolGoesOn) {
  // Supplies the title that the message boxes below carry as their caption.
  Application application;
  application.SetTitle("Title");
  Form form("Form1");
  Button button(&form, "Button1");
  int clicks = 0;
  button.OnClick = [&](Component*) {
    ++clicks;
    throw std::runtime_error("went wrong");
  };
  backend.Click(button);
  // This second click is reached only if the first exception did not leave Click, and it must run
  // the handler again.
  backend.Click(button);
  EXPECT_EQ(clicks, 2);
  EXPECT_THAT(backend.MessageBoxes(),
              ElementsAre(HeadlessBackend::MessageBox{"went wrong", "Title"},
                          HeadlessBackend::MessageBox{"went wrong", "Title"}));
}

TEST_F(HeadlessBackendTest, AnErrorInOnShowStillHidesTheDialog) {
  Dialog dialog;
  // Replaces the counting handler. Unlike an error in a click handler, this one comes out of
  // ShowModal to its caller, and the dialog must have left its modal state by then. No answer is
  // queued, as the showing ends before one is needed.
  dialog.OnShow = [](Component*) { throw std::runtime_error("no list"); };
  EXPECT_THROW(dialog.ShowModal(), std::runtime_error);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.Modal());
}

}  // namespace
}  // namespace rectiq::ui
