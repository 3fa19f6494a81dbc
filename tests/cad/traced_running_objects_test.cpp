// The traced automation conversation: every call, on the application and on every object its
// answers lead to, is recorded with its arguments and result or error, while the CAD application
// gets exactly what it would get without the trace.

#include "cad/traced_running_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace rectiq::cad {
namespace {

using platform::TraceKind;
using ::testing::ElementsAre;

// An automation object that shows what reached it: the objects passed to Take, and by-reference
// arguments that Fill writes.
class Probe final : public Dispatch {
 public:
  // Names are matched before the call kind, so the put branch takes any property name not handled
  // above it. A get or method call with an unlisted name falls through to the throw, which is how
  // SendCommand fails in the test.
  Variant Invoke(const std::string& member, CallKind kind, std::span<Argument> args) override {
    if (member == "Child") return Variant(DispatchPtr(child));
    if (member == "Name") return Variant("child");
    if (member == "Take") {
      for (Argument& arg : args) received.push_back(arg.Value());
      return Variant();
    }
    if (member == "Fill") {
      // Fill needs two by-reference arguments. The first receives an object, so the trace has to
      // wrap what comes back through a reference as well as what is returned.
      args[0].Target() = Variant(DispatchPtr(child));
      args[1].Target() = Variant::Point(1, 2.5, 0);
      return Variant(true);
    }
    if (member == "Slow") {
      // The wait goes through the current clock, which the fixture replaces with a virtual one, so
      // the 250 ms show up in the trace without slowing the test.
      platform::CurrentClock().Sleep(250);
      return Variant(std::int32_t{7});
    }
    if (kind == CallKind::kPut) {
      put = args[0].Value();
      return Variant();
    }
    throw AutomationError(member, hresult::kCallRejected, "the application is busy");
  }

  std::shared_ptr<Probe> child;
  std::vector<Variant> received;
  Variant put;
};

class TracedRunningObjectsTest : public ::testing::Test {
 protected:
  TracedRunningObjectsTest() {
    application->child = std::make_shared<Probe>();
    registry.Register("Probe.Application", application);
  }

  std::shared_ptr<Probe> application = std::make_shared<Probe>();
  InProcessRunningObjects registry;
  // Declaration order matters here: traced is built on registry, and each override refers to the
  // trace or clock declared just before it. Destruction runs in reverse, so an override ends
  // before the object it points to.
  TracedRunningObjects traced{registry};
  platform::RecordingTrace trace;
  platform::TraceSeam::ScopedOverride useTrace{trace};
  platform::VirtualClock clock;
  platform::ClockSeam::ScopedOverride useClock{clock};
};

TEST_F(TracedRunningObjectsTest, EveryCallIsRecordedAndObjectsGoBackToTheApplicationUnwrapped) {
  const DispatchPtr app = traced.GetActiveObject("probe.application");
  const DispatchPtr child = app->Get("Child").AsDispatch();
  EXPECT_NE(child, DispatchPtr(application->child));  // the caller holds a traced object

  // The traced child is passed once directly and once inside an array, because unwrapping has to
  // reach nested elements too. The escape character tests how the trace writes unprintable text.
  app->Call("Take", {Variant(child), Variant::Array(VarType::kVariant, {Variant(child), "\x1B"})});
  ASSERT_EQ(application->received.size(), 2u);
  EXPECT_EQ(application->received[0].AsDispatch(), DispatchPtr(application->child));
  EXPECT_EQ(application->received[1].Elements()[0].AsDispatch(), DispatchPtr(application->child));

  Variant object;
  Variant point;
  EXPECT_TRUE(app->Call("Fill", {Argument::ByRef(object), Argument::ByRef(point)}).AsBool());
  EXPECT_EQ(point, Variant::Point(1, 2.5, 0));
  // Calling through the object that Fill wrote shows that it is traced as well: this call is
  // recorded under #3.
  EXPECT_EQ(object.AsDispatch()->Get("Name").AsString(), "child");

  app->Put("WindowState", Variant(std::int32_t{3}));
  EXPECT_EQ(application->put, Variant(std::int32_t{3}));
  EXPECT_EQ(app->Call("Slow").AsInt(), 7);
  try {
    app->Call("SendCommand", {Variant("_.LINE\r")});
    ADD_FAILURE() << "the failure did not come through";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Code(), hresult::kCallRejected);
    EXPECT_EQ(error.Member(), "SendCommand");
  }

  // Numbers follow the order in which objects are handed out, so the same child is #2 from Get and
  // #3 from Fill. By-reference arguments are printed with their value before the call, then as &1
  // and &2 with what was written. Only Slow has a duration, since the virtual clock moves in no
  // other call.
  EXPECT_THAT(
      trace.Texts(TraceKind::kCall),
      ElementsAre("GetActiveObject(\"probe.application\") -> #1", "#1 Get Child() -> #2",
                  "#1 Call Take(#2, VARIANT[](DISPATCH, BSTR(\"\\x1b\"))) -> EMPTY",
                  "#1 Call Fill(&EMPTY, &EMPTY) -> BOOL(True), &1 = #3, &2 = R8[](1, 2.5, 0)",
                  "#3 Get Name() -> BSTR(\"child\")", "#1 Put WindowState = I4(3)",
                  "#1 Call Slow() -> I4(7) (250 ms)",
                  "#1 Call SendCommand(BSTR(\"_.LINE\\x0d\")) failed: SendCommand: the "
                  "application is busy (0x80010001)"));
}

TEST_F(TracedRunningObjectsTest, AnApplicationNotFoundFailsAsItWouldAndSaysSo) {
  try {
    traced.GetActiveObject("NoSuch.Application");
    ADD_FAILURE() << "found";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error.Code(), hresult::kInvalidClassString);
  }
  // The name is now known but has no object, so this lookup fails with 0x800401E3 instead of the
  // 0x800401F3 of an unknown name.
  registry.RegisterProgID("Installed.Application");
  EXPECT_THROW(traced.GetActiveObject("Installed.Application"), AutomationError);
  const std::vector<std::string> calls = trace.Texts(TraceKind::kCall);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_THAT(calls[0], ::testing::StartsWith("GetActiveObject(\"NoSuch.Application\") failed: "));
  EXPECT_THAT(calls[0], ::testing::EndsWith("(0x800401F3)"));
  EXPECT_THAT(calls[1], ::testing::EndsWith("(0x800401E3)"));
}

}  // namespace
}  // namespace rectiq::cad
