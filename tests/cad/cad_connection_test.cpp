/*
 * Checks how a running CAD application is found and activated, how it is asked whether it is busy,
 * and how long a caller waits for it. The fixture runs a simulated application and swaps clock,
 * desktop and running-object table for in-process ones, so the functions under test reach the
 * simulation without being handed it. A test calls Start, which also sets the target, then
 * prepares busy answers or failures, then makes the call. Results are read from the application's
 * journal of automation calls, the desktop's list of foreground windows, and the clock's ticks and
 * sleeps.
 */
#include "cad/cad_connection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/running_objects.h"
#include "cad/target_cad.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "simcad/application.h"

namespace rectiq::cad {
namespace {

using simcad::Availability;
using simcad::Personality;

constexpr Availability kWorks = Availability::kWorks;
// The tests expect a method that fails and one that is absent to be handled alike: the GCAD family
// moves on to its second state object, other families count as idle.
constexpr Availability kFails = Availability::kFails;
constexpr Availability kAbsent = Availability::kAbsent;

// Which state methods a product offers: GetAcadState, GetGcadState, GetZcadState.
struct Offers {
  // The tables fill these by position, so the order matters: {kWorks, kAbsent, kAbsent} offers
  // GetAcadState alone.
  Availability acad, gcad, zcad;
  Personality ToPersonality() const { return {"Test", acad, gcad, zcad}; }
};

// Counts dispatches of window messages and the clock's time at each.
class RecordingPump : public MessagePump {
 public:
  explicit RecordingPump(platform::Clock& clock) : clock_(clock) {}
  void PumpMessages() override { ticks.push_back(clock_.TickMs()); }
  // One entry per dispatch, so the size gives the number of busy polls and each value shows
  // whether the pause came before the dispatch.
  std::vector<std::int64_t> ticks;

 private:
  // Held by reference, so the clock has to outlive the pump; the fixture declares clock_ ahead of
  // pump_ for that.
  platform::Clock& clock_;
};

// Clock, desktop and running-object table last for a whole test, while each Start creates a new
// application with its own journal. A test that loops over cases therefore has to clear the shared
// records or measure from a starting tick.
class CadConnectionTest : public ::testing::Test {
 protected:
  std::shared_ptr<simcad::Application> Start(const std::string& progId) {
    return Start(progId, Personality::ForProgID(progId));
  }
  // Points target_ at the new application as well, so Attach and the calls that take target_
  // follow the latest Start. Loops that start the same ProgID again rely on the newest
  // registration being the one found.
  std::shared_ptr<simcad::Application> Start(const std::string& progId, Personality personality) {
    target_ = Target(progId, "SimCAD");
    auto application = simcad::Application::Create(progId, std::move(personality));
    application->RegisterIn(runningObjects_);
    return application;
  }
  // The application object as GetTargetCAD hands it out, without activating.
  Variant Attach() {
    Variant app;
    // Attaching without activation leaves the journal empty, so the call lists compared later hold
    // state queries only. ASSERT_TRUE cannot be used here, because its plain return does not
    // compile in a function that returns a value.
    EXPECT_TRUE(GetTargetCAD(target_, app, false));
    return app;
  }

  platform::VirtualClock clock_;
  platform::RecordingDesktop desktop_;
  InProcessRunningObjects runningObjects_;
  RecordingPump pump_{clock_};
  Target target_ = Target::Default();  // the one Start runs

 private:
  // Declared after the objects they install: members are destroyed in reverse order, so each
  // override ends before its clock, desktop or table goes away.
  platform::ClockSeam::ScopedOverride clockOverride_{clock_};
  platform::DesktopSeam::ScopedOverride desktopOverride_{desktop_};
  RunningObjectsSeam::ScopedOverride runningObjectsOverride_{runningObjects_};
};

// --- GetTargetCAD ---

TEST_F(CadConnectionTest, MinimisedApplicationIsMaximisedAndBroughtForward) {
  auto application = Start("BricscadApp.AcadApplication");
  application->SetWindowState(simcad::kWindowMinimized);
  application->SetWindowHandle(0x0000000700020A3CLL);  // a 64-bit handle: only the low half counts

  Variant app;
  ASSERT_TRUE(GetTargetCAD(target_, app, true));

  EXPECT_EQ(app.AsDispatch(), application);
  // The order counts as much as the calls: the state is read, changed to maximised only because it
  // was minimised, and the window handle is asked for last.
  EXPECT_EQ(
      application->GetJournal().Lines(),
      (std::vector<std::string>{"Application.WindowState get()",
                                "Application.WindowState put(I4(3))", "Application.HWND get()"}));
  EXPECT_EQ(application->WindowState(), simcad::kWindowMaximized);
  EXPECT_EQ(desktop_.foreground, (std::vector<std::int64_t>{0x20A3C}));
  // The single pause goes with the foreground switch; an application without a window handle is
  // attached with no sleep at all.
  EXPECT_EQ(clock_.TotalSleptMs(), 100);
  EXPECT_EQ(clock_.SleepCount(), 1);
}

TEST_F(CadConnectionTest, NormalOrMaximisedApplicationIsOnlyBroughtForward) {
  for (const std::int32_t state : {simcad::kWindowNormal, simcad::kWindowMaximized}) {
    SCOPED_TRACE(state);
    auto application = Start("AutoCAD.Application.24");
    application->SetWindowState(state);
    application->SetWindowHandle(0x1234);
    // The desktop is shared by both cases; without this the second would see 0x1234 listed twice.
    desktop_.foreground.clear();

    Variant app;
    ASSERT_TRUE(GetTargetCAD(target_, app, true));
    EXPECT_EQ(
        application->GetJournal().Lines(),
        (std::vector<std::string>{"Application.WindowState get()", "Application.HWND get()"}));
    EXPECT_EQ(application->WindowState(), state);
    EXPECT_EQ(desktop_.foreground, (std::vector<std::int64_t>{0x1234}));
  }
}

TEST_F(CadConnectionTest, WithoutActivateOnlyAttaches) {
  auto application = Start("BricscadApp.AcadApplication");
  // Minimised so that any activation would show: it would read and write WindowState and leave
  // journal entries.
  application->SetWindowState(simcad::kWindowMinimized);
  Variant app;
  ASSERT_TRUE(GetTargetCAD(target_, app, false));
  EXPECT_EQ(app.AsDispatch(), application);
  EXPECT_TRUE(application->GetJournal().Entries().empty());
  EXPECT_TRUE(desktop_.foreground.empty());
  EXPECT_EQ(clock_.SleepCount(), 0);
}

TEST_F(CadConnectionTest, ProgIDNotRegisteredNotRunningOrEmptyGivesFalseAndTouchesNothing) {
  // A running application under another ProgID, there to show that a failed lookup does not fall
  // back to it or touch it.
  auto application = Start("BricscadApp.AcadApplication");
  runningObjects_.RegisterProgID("GCAD.Application");  // installed, not running
  for (const char* progId : {"", "Nothing.Application", "GCAD.Application"}) {
    SCOPED_TRACE(progId);
    // Starts out filled, so that IsEmpty below proves the failed call cleared it.
    Variant app(std::int32_t{1});
    EXPECT_FALSE(GetTargetCAD(Target(progId, "SimCAD"), app, true));
    EXPECT_TRUE(app.IsEmpty());
  }
  EXPECT_TRUE(application->GetJournal().Entries().empty());
  EXPECT_TRUE(desktop_.foreground.empty());
  EXPECT_EQ(clock_.SleepCount(), 0);
}

TEST_F(CadConnectionTest, FailingMemberDuringActivationGivesFalse) {
  struct Case {
    const char* failingMember;
    int expectedCalls;
  };
  // Failing calls are journalled too. WindowState is read first, so its failure ends activation
  // after one call; a failing HWND comes second. The window is not minimised here, otherwise a
  // WindowState write would come between them.
  for (const Case c : {Case{"WindowState", 1}, Case{"HWND", 2}}) {
    SCOPED_TRACE(c.failingMember);
    auto application = Start("BricscadApp.AcadApplication");
    application->FailMember(c.failingMember);
    Variant app;
    EXPECT_FALSE(GetTargetCAD(target_, app, true));
    EXPECT_TRUE(app.IsEmpty());
    EXPECT_EQ(int(application->GetJournal().Entries().size()), c.expectedCalls);
    EXPECT_TRUE(desktop_.foreground.empty());
  }
}

TEST_F(CadConnectionTest, ApplicationThatIsGoneGivesFalse) {
  auto application = Start("BricscadApp.AcadApplication");
  application->Disconnect();
  Variant app;
  EXPECT_FALSE(GetTargetCAD(target_, app, true));
  EXPECT_TRUE(desktop_.foreground.empty());
  EXPECT_EQ(clock_.SleepCount(), 0);
}

// Activating the CAD window is a convenience: a family that does not tell its window handle is
// attached all the same, without a foreground switch or its pause.
TEST_F(CadConnectionTest, ApplicationWithoutAWindowHandleIsAttachedWithoutActivation) {
  Personality personality = Personality::ForProgID("ZWCAD.Application");
  // Absent differs from failing: a missing HWND still gives an attached application, while an HWND
  // that fails makes GetTargetCAD return false.
  personality.hwnd = kAbsent;
  auto application = Start("ZWCAD.Application", personality);
  application->SetWindowState(simcad::kWindowMinimized);

  Variant app;
  // Starts as a failure, so that kNone afterwards shows that success writes the result too.
  ConnectionFailure failure = ConnectionFailure::kNotRunning;
  ASSERT_TRUE(GetTargetCAD(target_, app, true, &failure));

  EXPECT_EQ(failure, ConnectionFailure::kNone);
  EXPECT_EQ(app.AsDispatch(), application);
  EXPECT_EQ(application->WindowState(), simcad::kWindowMaximized);
  EXPECT_TRUE(desktop_.foreground.empty());
  EXPECT_EQ(clock_.SleepCount(), 0);
}

TEST_F(CadConnectionTest, FailureToAttachTellsWhy) {
  struct Case {
    const char* progId;
    const char* failingMember;  // with DISP_E_UNKNOWNNAME, as an object of another kind answers
    ConnectionFailure failure;
    const char* line;
  };
  const Case cases[] = {
      {"Nothing.Application", nullptr, ConnectionFailure::kNotRegistered,
       "CAD アプリケーションが登録されていません: SimCAD (Nothing.Application)"},
      {"GCAD.Application", nullptr, ConnectionFailure::kNotRunning,
       "CAD アプリケーションが起動していません: SimCAD (GCAD.Application)"},
      {"BricscadApp.AcadApplication", "WindowState", ConnectionFailure::kNotCompatible,
       "AutoCAD 互換のオートメーションに応答しません: SimCAD (BricscadApp.AcadApplication)"},
  };
  runningObjects_.RegisterProgID("GCAD.Application");  // installed, not running
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    // Runs in every case, but the first two look for other ProgIDs and must fail although this
    // application is there.
    auto application = Start("BricscadApp.AcadApplication");
    if (c.failingMember) {
      // The error code decides the reason: an unknown name means the object is of another kind,
      // while the plain failure after this loop gives kNoAnswer.
      application->FailMember(c.failingMember, {.code = hresult::kUnknownName});
    }
    const Target target(c.progId, "SimCAD");
    Variant app;
    ConnectionFailure failure = ConnectionFailure::kNone;
    EXPECT_FALSE(GetTargetCAD(target, app, true, &failure));
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(ConnectionFailureLine(target, failure), c.line);
  }
  // A member that fails otherwise says nothing about the kind of application.
  auto application = Start("BricscadApp.AcadApplication");
  application->FailMember("WindowState");
  Variant app;
  ConnectionFailure failure = ConnectionFailure::kNone;
  EXPECT_FALSE(GetTargetCAD(target_, app, true, &failure));
  EXPECT_EQ(failure, ConnectionFailure::kNoAnswer);
}

// --- IsCADBusy ---

struct FamilyCase {
  const char* progId;
  // Compared as a whole list, so an extra call or a different order fails the test as well.
  std::vector<std::string> expectedCalls;
};

TEST_F(CadConnectionTest, ProductFamilyChoosesTheStateObject) {
  const std::vector<std::string> gcadFirst = {"Application.GetGcadState", "GcadState.IsQuiescent"};
  const std::vector<std::string> acad = {"Application.GetAcadState", "AcadState.IsQuiescent"};
  const std::vector<std::string> zcad = {"Application.GetZcadState", "ZcadState.IsQuiescent"};
  // Letter case does not matter, and the trailing number counts for GCAD only: 23 asks
  // GetGcadState first, 24 and up GetAcadState, and a missing number counts as 20, which is below
  // 24. ZWCAD.GCAD.Application.24 holds both names; were ZWCAD tested first, it would ask
  // GetZcadState instead.
  const FamilyCase cases[] = {
      {"GCAD.Application.23", gcadFirst},
      {"Gcad.Application.23", gcadFirst},
      {"gcad.application.23", gcadFirst},
      {"GstarCAD.Application.23", acad},  // "GSTARCAD" holds no "GCAD"
      {"GCAD.Application.24", acad},
      {"gcad.application.25", acad},
      {"GCAD.Application", gcadFirst},  // no number at the end: version 20
      {"GCAD.Application.7", gcadFirst},
      {"ZWCAD.GCAD.Application.24", acad},  // GCAD is tested before ZWCAD
      {"zwcad.application", zcad},
      {"ZWCAD.Application.2024", zcad},
      {"BricscadApp.AcadApplication", acad},
      {"AutoCAD.Application.24", acad},
      {"SldWorks.DraftSight", acad},
  };
  // Every state method works, so the first one asked is the only one.
  const Personality all = Offers{kWorks, kWorks, kWorks}.ToPersonality();
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.progId);
    auto application = Start(c.progId, all);
    const Variant app = Attach();

    // One busy answer, then idle: the two calls below must differ, which shows that the state is
    // fetched anew each time and not remembered.
    application->Busy().BusyForPolls(1);
    EXPECT_TRUE(IsCADBusy(target_, app));
    EXPECT_EQ(application->GetJournal().Calls(), c.expectedCalls);

    application->GetJournal().Clear();
    EXPECT_FALSE(IsCADBusy(target_, app));
    EXPECT_EQ(application->GetJournal().Calls(), c.expectedCalls);
  }
}

TEST_F(CadConnectionTest, GcadFamilyFallsBackToTheSecondStateObject) {
  struct Case {
    const char* progId;
    Offers offers;
    // Null where the offers alone cause the fallback. The name includes the object, so IsQuiescent
    // fails on that state object and still works on the other.
    const char* fault;  // fails the first state object's call or its IsQuiescent read
    std::vector<std::string> expectedCalls;
  };
  const std::vector<Case> cases = {
      // Before 24: GetGcadState missing, GetAcadState answers.
      {"GCAD.Application.23",
       {kWorks, kAbsent, kAbsent},
       nullptr,
       {"Application.GetGcadState", "Application.GetAcadState", "AcadState.IsQuiescent"}},
      // From 24: GetAcadState fails, GetGcadState answers.
      {"GCAD.Application.25",
       {kFails, kWorks, kAbsent},
       nullptr,
       {"Application.GetAcadState", "Application.GetGcadState", "GcadState.IsQuiescent"}},
      // The state object is there but its IsQuiescent fails.
      {"GCAD.Application.23",
       {kWorks, kWorks, kAbsent},
       "GcadState.IsQuiescent",
       {"Application.GetGcadState", "GcadState.IsQuiescent", "Application.GetAcadState",
        "AcadState.IsQuiescent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    auto application = Start(c.progId, c.offers.ToPersonality());
    if (c.fault) application->FailMember(c.fault);
    const Variant app = Attach();
    // A state that cannot be read counts as idle, so true can only come from the second object.
    // The one busy answer must still be unspent when that object is read.
    application->Busy().BusyForPolls(1);
    EXPECT_TRUE(IsCADBusy(target_, app));
    EXPECT_EQ(application->GetJournal().Calls(), c.expectedCalls);
  }
}

TEST_F(CadConnectionTest, StateObjectThatCannotBeAskedCountsAsIdle) {
  struct Case {
    const char* progId;
    Offers offers;
    std::vector<std::string> expectedCalls;
  };
  const std::vector<Case> cases = {
      {"GCAD.Application.23",
       {kAbsent, kAbsent, kAbsent},
       {"Application.GetGcadState", "Application.GetAcadState"}},
      {"GCAD.Application.24",
       {kAbsent, kFails, kAbsent},
       {"Application.GetAcadState", "Application.GetGcadState"}},
      // One state object per family: no other one is tried.
      {"ZWCAD.Application", {kWorks, kAbsent, kFails}, {"Application.GetZcadState"}},
      {"BricscadApp.AcadApplication", {kFails, kWorks, kWorks}, {"Application.GetAcadState"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    auto application = Start(c.progId, c.offers.ToPersonality());
    // Busy throughout, so false can only mean that nobody could be asked, not that the application
    // was really idle.
    application->Busy().BusyForever(true);
    const Variant app = Attach();
    EXPECT_FALSE(IsCADBusy(target_, app));
    EXPECT_EQ(application->GetJournal().Calls(), c.expectedCalls);
  }

  // No object at all, or one that is gone.
  EXPECT_FALSE(IsCADBusy(target_, Variant()));
  auto application = Start("BricscadApp.AcadApplication");
  application->Busy().BusyForever(true);
  const Variant app = Attach();
  // Disconnected after attaching, so the variant still holds an object, but one that no longer
  // answers.
  application->Disconnect();
  EXPECT_FALSE(IsCADBusy(target_, app));
}

// --- WaitUntilCADIdle ---

TEST_F(CadConnectionTest, WaitForAnApplicationThatStaysBusyEndsAfterExactlyMaxPolls) {
  auto application = Start("BricscadApp.AcadApplication");
  application->Busy().BusyForever(true);
  const Variant app = Attach();

  WaitUntilCADIdle(target_, app, 601, pump_);

  EXPECT_EQ(application->GetJournal().Count("AcadState.IsQuiescent"), 601);
  // 200 ms before the first poll, then 100 ms after each busy one, the last included: 200 + 60100
  // = 60300 ms in 602 sleeps.
  EXPECT_EQ(clock_.TotalSleptMs(), 200 + 601 * 100);
  EXPECT_EQ(clock_.SleepCount(), 1 + 601);
  // Messages are dispatched after each poll's pause.
  ASSERT_EQ(pump_.ticks.size(), 601u);
  EXPECT_EQ(pump_.ticks.front(), 300);
  EXPECT_EQ(pump_.ticks.back(), 200 + 601 * 100);
}

TEST_F(CadConnectionTest, WaitEndsAtTheFirstIdleAnswer) {
  struct Case {
    int busyPolls;
    int expectedReads;
    std::int64_t expectedSleptMs;
  };
  // With 0 busy polls the read at 200 ms is idle and ends the wait with no further pause. With 3,
  // the reads at 200, 300 and 400 ms are busy and the one at 500 ms is idle: four reads, 500 ms,
  // three dispatches.
  for (const Case c : {Case{0, 1, 200}, Case{3, 4, 500}}) {
    SCOPED_TRACE(c.busyPolls);
    auto application = Start("ZWCAD.Application");
    const Variant app = Attach();
    application->Busy().BusyForPolls(c.busyPolls);
    // The clock runs on from the previous case, so only the difference can be compared.
    const std::int64_t start = clock_.TickMs();
    pump_.ticks.clear();

    WaitUntilCADIdle(target_, app, 601, pump_);

    EXPECT_EQ(application->GetJournal().Count("ZcadState.IsQuiescent"), c.expectedReads);
    EXPECT_EQ(clock_.TickMs() - start, c.expectedSleptMs);
    EXPECT_EQ(int(pump_.ticks.size()), c.busyPolls);
  }
}

TEST_F(CadConnectionTest, WaitFollowsTheApplicationsTimeOnTheClock) {
  auto application = Start("BricscadApp.AcadApplication");
  const Variant app = Attach();
  // An absolute time on the shared clock, which still stands at 0. The end is exclusive: a poll at
  // exactly 700 ms already finds the application idle.
  application->Busy().BusyUntil(700);  // its command runs until 0.7 s

  WaitUntilCADIdle(target_, app, 1201, pump_);

  // Polls at 200, 300, ..., 700 ms: the sixth finds it idle.
  EXPECT_EQ(application->GetJournal().Count("IsQuiescent"), 6);
  EXPECT_EQ(clock_.TickMs(), 700);
}

TEST_F(CadConnectionTest, WaitForAnApplicationThatCannotAnswerEndsAfterTheFirstPoll) {
  auto application = Start("BricscadApp.AcadApplication");
  application->Busy().BusyForever(true);
  // The application is busy for ever but cannot say so. An unanswered query counts as idle, so the
  // wait stops after its initial 200 ms without pausing or dispatching again.
  application->FailMember("GetAcadState");
  const Variant app = Attach();

  WaitUntilCADIdle(target_, app, 601, pump_);

  EXPECT_EQ(application->GetJournal().Calls(),
            (std::vector<std::string>{"Application.GetAcadState"}));
  EXPECT_EQ(clock_.TotalSleptMs(), 200);
  EXPECT_TRUE(pump_.ticks.empty());
}

TEST_F(CadConnectionTest, WaitWithABoundBelowOneStillEnds) {
  auto application = Start("BricscadApp.AcadApplication");
  const Variant app = Attach();
  // The first poll happens whatever the bound, and the bound is checked after it. A check for
  // equality alone could miss -5 and run through all 50 busy answers, giving 51 reads instead of
  // 1.
  for (const int maxPolls : {1, 0, -5}) {
    SCOPED_TRACE(maxPolls);
    application->GetJournal().Clear();
    // Busy for long enough to tell one poll from a wait that overruns its bound.
    application->Busy().BusyForPolls(50);
    WaitUntilCADIdle(target_, app, maxPolls, pump_);
    EXPECT_EQ(application->GetJournal().Count("IsQuiescent"), 1);
  }
}

}  // namespace
}  // namespace rectiq::cad
