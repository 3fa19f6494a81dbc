// The application object: the forms it owns, their creation and destruction order, the title,
// the style, the message pump.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/headless_backend.h"

namespace rectiq::ui {
namespace {

using ::testing::ElementsAre;

// Outside the fixture's forms and application because the last entries are added while the
// Application is being destroyed, and the tests read them afterwards.
std::vector<std::string> happenings;

// Writes its own creation and destruction into the journal. The handlers are set in the
// constructor, so OnCreate has to run after construction, and OnDestroy while the form can still
// answer Name().
class NamedForm : public Form {
 public:
  explicit NamedForm(std::string name) : Form(std::move(name)) {
    OnCreate = [this](Component*) { happenings.push_back("create " + Name()); };
    OnDestroy = [this](Component*) { happenings.push_back("destroy " + Name()); };
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  // The journal is shared by the tests of this program, so each one starts by emptying it.
  ApplicationTest() { happenings.clear(); }
  HeadlessBackend backend;
  // Declared after the backend, so the override ends before the backend it points to is destroyed.
  BackendSeam::ScopedOverride useBackend{backend};
};

TEST_F(ApplicationTest, FormsAreCreatedInOrderAndDestroyedLastFirst) {
  {
    Application application;
    // The reference is used after a second form is created, so creating forms must not move the
    // earlier ones.
    NamedForm& main = application.CreateForm<NamedForm>("Main");
    application.CreateForm<NamedForm>("Dialog");
    EXPECT_EQ(application.MainForm(), &main);
    application.Run();  // shows the main window; headless, returns at once
    EXPECT_TRUE(main.Visible());
  }
  EXPECT_THAT(happenings,
              ElementsAre("create Main", "create Dialog", "destroy Dialog", "destroy Main"));
}

TEST_F(ApplicationTest, AnErrorWhileDestroyingIsShownAndTheOtherFormsStillGo) {
  {
    Application application;
    application.SetTitle("T");
    application.CreateForm<NamedForm>("Main");
    NamedForm& dialog = application.CreateForm<NamedForm>("Dialog");
    // Replaces the handler that writes the journal, which is why "destroy Dialog" is absent below.
    // The exception is thrown while the Application is being destroyed and must be shown there,
    // with the title still known.
    dialog.OnDestroy = [](Component*) { throw std::runtime_error("cannot save"); };
  }
  EXPECT_THAT(happenings, ElementsAre("create Main", "create Dialog", "destroy Main"));
  EXPECT_THAT(backend.MessageBoxes(), ElementsAre(HeadlessBackend::MessageBox{"cannot save", "T"}));
}

TEST_F(ApplicationTest, StartUpServicesReachTheBackend) {
  Application application;
  application.Initialize();
  application.SetMainFormOnTaskBar(true);
  application.SetTitle("CAD Rectiq2");
  application.ApplyStyle("Windows10 Dark");
  EXPECT_TRUE(backend.Initialized());
  EXPECT_TRUE(backend.MainFormOnTaskBar());
  EXPECT_EQ(backend.Style(), "Windows10 Dark");
  EXPECT_EQ(Application::Current().Title(), "CAD Rectiq2");

  // A style that cannot be applied is reported, and start-up goes on with the default look.
  backend.refusedStyle = "Missing";
  application.ApplyStyle("Missing");
  // The refused style leaves the one applied before in place.
  EXPECT_EQ(backend.Style(), "Windows10 Dark");
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "CAD Rectiq2");
}

TEST_F(ApplicationTest, MessagePumpIsTheBackendsWhileTheApplicationLives) {
  int pumped = 0;
  backend.onProcessMessages = [&] { ++pumped; };
  {
    Application application;
    ProcessMessages();
    ProcessMessages();
  }
  ProcessMessages();  // no application: nothing to pump
  EXPECT_EQ(pumped, 2);
  // The third call came after the Application was gone and did not reach the backend, so its own
  // count stays at 2 as well.
  EXPECT_EQ(backend.ProcessMessagesCount(), 2);
  // Current() can be asked with no Application alive and then gives an empty title.
  EXPECT_EQ(Application::Current().Title(), "");
}

}  // namespace
}  // namespace rectiq::ui
