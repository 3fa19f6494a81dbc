/*
 * Drives a simulated CAD application through the late-bound Get, Put and Call that an automation
 * client uses, and checks the values, error codes and journal lines that come back. Each fixture
 * test gets a new application and a virtual clock, so faults, busy scripts and call counts do not
 * carry over between tests. The document and state objects share the application's journal, call
 * counter and disconnection, so several tests fetch them first and then change the application
 * behind them.
 */
#include "simcad/application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/running_objects.h"
#include "platform/clock.h"

namespace simcad {
namespace {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::AutomationError;

// The HRESULT a call fails with, 0 when it succeeds.
template <class F>
std::int32_t FailureOf(F call) {
  // Only AutomationError becomes a code. Any other exception leaves this function and fails the
  // test.
  try {
    call();
  } catch (const AutomationError& error) {
    return error.Code();
  }
  return 0;
}

TEST(PersonalityTest, FollowsTheProgID) {
  struct Case {
    const char* progId;
    const char* product;
    Availability acad, gcad, zcad;
  };
  constexpr auto kW = Availability::kWorks;
  constexpr auto kA = Availability::kAbsent;
  // The version can decide the state method, not just the product: GCAD.Application.23 has its own
  // GetGcadState, while 24 answers to GetAcadState. Without a version the older behaviour applies.
  // Letter case does not matter.
  const Case cases[] = {
      {"BricscadApp.AcadApplication", "BricsCAD", kW, kA, kA},
      {"AutoCAD.Application.24", "AutoCAD", kW, kA, kA},
      {"GCAD.Application.23", "GstarCAD", kA, kW, kA},
      {"gcad.application", "GstarCAD", kA, kW, kA},
      {"GCAD.Application.24", "GstarCAD", kW, kA, kA},
      {"zwcad.application.2025", "ZWCAD", kA, kA, kW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    const Personality p = Personality::ForProgID(c.progId);
    EXPECT_EQ(p.product, c.product);
    EXPECT_EQ(p.acadState, c.acad);
    EXPECT_EQ(p.gcadState, c.gcad);
    EXPECT_EQ(p.zcadState, c.zcad);
  }
}

class ApplicationTest : public ::testing::Test {
 protected:
  std::shared_ptr<Application> app_ = Application::Create("BricscadApp.AcadApplication");
  rectiq::platform::VirtualClock clock_;
  // Declared after the clock it refers to, so it is destroyed first and the override never points
  // at a dead clock.
  rectiq::platform::ClockSeam::ScopedOverride clockOverride_{clock_};
};

TEST_F(ApplicationTest, WindowStateHandleAndDocument) {
  EXPECT_EQ(app_->Get("WindowState"), Variant(kWindowNormal));
  app_->Put("windowstate", Variant("2"));  // names without letter case; the value coerced
  EXPECT_EQ(app_->WindowState(), kWindowMinimized);
  // An out-of-range state is refused before anything is stored, so the window stays minimized.
  EXPECT_EQ(FailureOf([&] { app_->Put("WindowState", Variant(7)); }), hresult::kInvalidArg);
  EXPECT_EQ(app_->WindowState(), kWindowMinimized);

  // The handle needs more than 32 bits: cut to 32 it would read back as 0x00020A3C.
  app_->SetWindowHandle(0x0000000700020A3CLL);
  EXPECT_EQ(app_->Get("HWND"), Variant(std::int64_t{0x0000000700020A3CLL}));

  const Variant document = app_->Get("ActiveDocument");
  EXPECT_EQ(document.AsDispatch(), app_->ActiveDocument());
  // Reading the property again must give the same object, not a new one for each read.
  EXPECT_EQ(app_->Get("ActiveDocument").AsDispatch(), document.AsDispatch());
  EXPECT_EQ(document.AsDispatch()->Get("HWND").Type(), rectiq::cad::VarType::kInt64);
}

TEST_F(ApplicationTest, WrongCallsFailAsIDispatchWould) {
  EXPECT_EQ(FailureOf([&] { app_->Get("NoSuchMember"); }), hresult::kUnknownName);
  // HWND exists but cannot be written, so the code differs from that of an unknown name.
  EXPECT_EQ(FailureOf([&] { app_->Put("HWND", Variant(1)); }), hresult::kMemberNotFound);
  EXPECT_EQ(FailureOf([&] { app_->Get("HWND", {Variant(1)}); }), hresult::kBadParamCount);
  EXPECT_EQ(FailureOf([&] { app_->Call("GetZcadState"); }), hresult::kUnknownName);
}

TEST_F(ApplicationTest, StateMethodsFollowThePersonality) {
  // The personality is changed in place and takes effect on the running application. A state
  // method that fails is still a known name and raises kException, while an absent one is an
  // unknown name.
  app_->GetPersonality() = {"Test", Availability::kWorks, Availability::kFails,
                            Availability::kAbsent};
  EXPECT_EQ(app_->Call("GetAcadState").AsDispatch()->Get("IsQuiescent"), Variant(true));
  EXPECT_EQ(FailureOf([&] { app_->Call("GetGcadState"); }), hresult::kException);
  EXPECT_EQ(FailureOf([&] { app_->Call("GetZcadState"); }), hresult::kUnknownName);
}

TEST_F(ApplicationTest, BusyScript) {
  const auto state = app_->Call("GetAcadState").AsDispatch();
  // Each call is one poll and uses up one step of a poll-counted busy script.
  auto quiescent = [&] { return state->Get("IsQuiescent").AsBool(); };

  app_->Busy().BusyForPolls(2);
  EXPECT_FALSE(quiescent());
  EXPECT_FALSE(quiescent());
  EXPECT_TRUE(quiescent());

  // The end time is exclusive: still busy at 999, quiescent at 1000.
  app_->Busy().BusyUntil(1000);
  clock_.Advance(999);
  EXPECT_FALSE(quiescent());
  clock_.Advance(1);
  EXPECT_TRUE(quiescent());

  app_->Busy().BusyForever(true);
  EXPECT_FALSE(quiescent());
  app_->Busy().Idle();
  EXPECT_TRUE(quiescent());
}

TEST_F(ApplicationTest, JournalRecordsEveryCallInOrder) {
  // The C++ accessor is not an automation call, so it leaves no line in the journal expected
  // below.
  const auto document = app_->ActiveDocument();
  app_->Get("WindowState");
  app_->Put("WindowState", Variant(3));
  // Passed by reference, which the journal marks with & before the type.
  Variant name("FILEDIA");
  document->Call("GetVariable", {rectiq::cad::Argument::ByRef(name)});
  document->Call("SetVariable", {Variant("FILEDIA"), Variant(0)});
  // The failure is swallowed here, but the journal keeps the call with its HRESULT after the
  // arrow.
  FailureOf([&] { app_->Call("GetGcadState"); });
  app_->Call("GetAcadState").AsDispatch()->Get("IsQuiescent");

  EXPECT_EQ(app_->GetJournal().Lines(), (std::vector<std::string>{
                                            "Application.WindowState get()",
                                            "Application.WindowState put(I4(3))",
                                            "Document.GetVariable call(&BSTR(\"FILEDIA\"))",
                                            "Document.SetVariable call(BSTR(\"FILEDIA\"), I4(0))",
                                            "Application.GetGcadState call() -> 0x80020006",
                                            "Application.GetAcadState call()",
                                            "AcadState.IsQuiescent get()",
                                        }));
  // A bare member name counts gets and puts together, here one of each. A name with the object in
  // front counts that object's member.
  EXPECT_EQ(app_->GetJournal().Count("WindowState"), 2);
  EXPECT_EQ(app_->GetJournal().Count("Document.GetVariable"), 1);
}

TEST_F(ApplicationTest, FaultsOnDemand) {
  // With -1 as the last field the fault does not wear off: the second call below fails as well,
  // until ClearFault.
  app_->FailMember("GetAcadState", {hresult::kCallRejected, "Call was rejected by callee.", -1});
  try {
    app_->Call("GetAcadState");
    FAIL() << "no failure";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Member(), "GetAcadState");
    EXPECT_EQ(error.Code(), hresult::kCallRejected);
    EXPECT_EQ(error.Text(), "Call was rejected by callee.");
  }
  EXPECT_EQ(FailureOf([&] { app_->Call("GetAcadState"); }), hresult::kCallRejected);
  app_->ClearFault("GetAcadState");
  const auto state = app_->Call("GetAcadState").AsDispatch();

  // A fault limited to some calls, on one object's member.
  Fault twice;
  // The other fields keep their defaults, which make the call fail with kException.
  twice.times = 2;
  app_->FailMember("AcadState.IsQuiescent", twice);
  EXPECT_EQ(FailureOf([&] { state->Get("IsQuiescent"); }), hresult::kException);
  EXPECT_EQ(FailureOf([&] { state->Get("IsQuiescent"); }), hresult::kException);
  EXPECT_EQ(FailureOf([&] { state->Get("IsQuiescent"); }), 0);
}

TEST_F(ApplicationTest, TheNthCallFailsOnceWhateverItCalls) {
  const auto state = app_->Call("GetAcadState").AsDispatch();
  const std::int64_t before = app_->CallCount();
  // Counting starts with the next call, so two calls pass and the third fails, whichever object it
  // goes to.
  app_->FailCall(3, {hresult::kCallRejected, "Rejected", -1});
  EXPECT_EQ(FailureOf([&] { app_->Get("WindowState"); }), 0);
  EXPECT_EQ(FailureOf([&] { state->Get("IsQuiescent"); }), 0);
  try {
    app_->ActiveDocument()->Get("HWND");  // another object's member: counted all the same
    FAIL() << "the third call went through";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Member(), "HWND");
    EXPECT_EQ(error.Code(), hresult::kCallRejected);
    EXPECT_EQ(error.Text(), "Rejected");
  }
  // The injected error is journaled like a real one.
  EXPECT_EQ(app_->GetJournal().Entries().back().error, hresult::kCallRejected);
  // Once: the same call works again, and so do all later ones.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FailureOf([&] { app_->Get("HWND"); }), 0);
  // Six calls since the count was taken: two that passed, the rejected one and three more.
  // ActiveDocument() adds nothing.
  EXPECT_EQ(app_->CallCount(), before + 6);

  // A call to a member that does not exist counts too.
  app_->FailCall(1);
  EXPECT_EQ(FailureOf([&] { app_->Get("NoSuchMember"); }), hresult::kException);
  EXPECT_EQ(FailureOf([&] { app_->Get("NoSuchMember"); }), hresult::kUnknownName);
  app_->FailCall(2);
  // Zero withdraws the pending fault. Two calls follow because FailCall(2), if still set, would
  // strike the second.
  app_->FailCall(0);  // none after all
  EXPECT_EQ(FailureOf([&] { app_->Get("HWND"); }), 0);
  EXPECT_EQ(FailureOf([&] { app_->Get("HWND"); }), 0);
}

TEST_F(ApplicationTest, ApplicationThatIsGoneFailsEveryCallOfEveryObject) {
  // Both objects are fetched before the disconnection, since afterwards these calls would fail
  // themselves.
  const auto state = app_->Call("GetAcadState").AsDispatch();
  const auto document = app_->ActiveDocument();
  app_->Disconnect();
  EXPECT_EQ(FailureOf([&] { app_->Get("WindowState"); }), hresult::kDisconnected);
  EXPECT_EQ(FailureOf([&] { state->Get("IsQuiescent"); }), hresult::kDisconnected);
  EXPECT_EQ(FailureOf([&] { document->Get("HWND"); }), hresult::kDisconnected);
  EXPECT_EQ(app_->GetJournal().Entries().back().error, hresult::kDisconnected);
}

TEST_F(ApplicationTest, SystemVariablesKeepTheirType) {
  const auto document = app_->ActiveDocument();
  EXPECT_EQ(document->Call("GetVariable", {Variant("filedia")}), Variant(std::int16_t{1}));
  // The argument is a 32-bit integer, but the variable keeps its 16-bit type and the value is
  // converted to it.
  document->Call("SetVariable", {Variant("FILEDIA"), Variant(0)});
  EXPECT_EQ(document->Variable("FILEDIA"), Variant(std::int16_t{0}));

  // Text that is no number cannot be converted, and the old value must survive the failed call.
  EXPECT_EQ(FailureOf([&] {
              document->Call("SetVariable", {Variant("FILEDIA"), Variant("x")});
            }),
            hresult::kTypeMismatch);
  EXPECT_EQ(document->Variable("FILEDIA"), Variant(std::int16_t{0}));
  EXPECT_EQ(FailureOf([&] {
              document->Call("SetVariable", {Variant("NOSUCHVAR"), Variant(1)});
            }),
            hresult::kInvalidArg);
  EXPECT_EQ(FailureOf([&] { document->Call("GetVariable", {Variant("NOSUCHVAR")}); }),
            hresult::kInvalidArg);

  // Defining a variable fixes its type as well as its value, here a double.
  document->DefineVariable("VIEWSIZE", Variant(120.5));
  EXPECT_EQ(document->Call("GetVariable", {Variant("VIEWSIZE")}), Variant(120.5));
}

TEST_F(ApplicationTest, RunsUnderItsProgID) {
  rectiq::cad::InProcessRunningObjects runningObjects;
  app_->RegisterIn(runningObjects);
  // The lookup ignores letter case and returns the very same object. Neither registering nor
  // finding it counts as a call in the journal.
  EXPECT_EQ(runningObjects.GetActiveObject("bricscadapp.acadapplication"), app_);
  EXPECT_TRUE(app_->GetJournal().Entries().empty());
}

}  // namespace
}  // namespace simcad
