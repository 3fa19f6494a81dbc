// Late-bound calls through a real IDispatch, in this process: the client adapter (ComDispatch)
// calling our objects behind IDispatch (ExposeDispatch), so every value crosses both conversions
// twice.

#include "cad/win32/dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/win32/exposed_dispatch.h"
#include "simcad/application.h"
#include "tests/support/win32/com_apartment_test.h"

namespace rectiq::cad::win32 {
namespace {

// Answers with what it was given and keeps what it received, so both directions are seen.
class EchoObject : public Dispatch {
 public:
  Variant Invoke(const std::string& member, CallKind kind, std::span<Argument> args) override {
    // The kind is noted before the member is examined, so calls that end in an exception are
    // counted too.
    kinds.push_back(kind);
    if (member == "Echo") {
      received = args[0].Value();
      return args[0].Value();
    }
    if (member == "Child") return Variant(DispatchPtr(child));
    if (member == "Corners") {
      // GetBoundingBox's way: two out-arguments.
      if (args.size() != 2) throw AutomationError(member, hresult::kBadParamCount, "count");
      args[0].Target() = Variant::Point(1, 2, 0);
      args[1].Target() = Variant::Point(3.5, 4.25, 0);
      return Variant();
    }
    if (member == "Swap") {
      // The copy is taken before the swap, so received shows the first argument as it arrived and
      // not what was sent back.
      received = args[0].Value();
      std::swap(args[0].Target(), args[1].Target());
      return Variant();
    }
    if (member == "Count") return Variant(std::int32_t(args.size()));
    // The member name is left empty on purpose of the test below: the caller still sees Fail,
    // which must therefore come from the calling side.
    if (member == "Fail") throw AutomationError("", hresult::kInvalidArg, "画像がありません");
    throw AutomationError(member, hresult::kUnknownName, "Unknown name.");
  }

  std::vector<CallKind> kinds;
  Variant received;
  std::shared_ptr<EchoObject> child;
};

class ComDispatchTest : public testing::ComApartmentTest {
 protected:
  // `object` behind IDispatch, called through the adapter.
  static DispatchPtr ThroughCom(DispatchPtr object) {
    // The owner returned by ExposeDispatch is a temporary that ends with this statement, so the
    // adapter has to hold its own COM reference for the returned object to stay usable.
    return DispatchFromCom(ExposeDispatch(std::move(object)).get());
  }
  template <class F>
  static AutomationError ErrorOf(F call) {
    try {
      call();
    } catch (const AutomationError& error) {
      return error;
    }
    // Reached only when the call did not throw. The test is marked as failed, and the error with
    // code 0 lets the caller's remaining expectations run.
    ADD_FAILURE() << "no error";
    return AutomationError("", 0, "");
  }
};

TEST_F(ComDispatchTest, EveryKindOfValueCrossesBothWays) {
  // The values sit at the edges of the conversions: the lowest 16-bit and highest 32-bit integers,
  // an integer wider than 32 bits, a string with a zero character inside, an array without
  // elements, and an array nested in a variant array. The string needs its explicit length of 3,
  // or it would end at the zero.
  const Variant values[] = {
      Variant(),
      Variant(true),
      Variant(false),
      Variant(std::int16_t{-32768}),
      Variant(std::int32_t{2147483647}),
      Variant(std::int64_t{0x0000000700020A3C}),
      Variant(0.1),
      Variant(-1e300),
      Variant(""),
      Variant("C:\\図面\\写真 1.png"),
      Variant(std::string("a\0b", 3)),
      Variant::Point(1.25, -2.5, 0),
      Variant::Doubles({}),
      Variant::Int16s({0, 8}),
      Variant::Array(VarType::kInt32, {Variant(7), Variant(-7)}),
      Variant::Array(VarType::kString, {Variant("IMAGE,*POLYLINE"), Variant("台形")}),
      Variant::Array(VarType::kVariant,
                     {Variant(std::int16_t{0}), Variant("x"), Variant::Point(1, 2, 3), Variant()}),
  };
  auto echo = std::make_shared<EchoObject>();
  const DispatchPtr object = ThroughCom(echo);
  for (const Variant& value : values) {
    SCOPED_TRACE(value.Describe());
    const Variant answer = object->Call("Echo", {value});
    // The first check covers the way in and the second the way back. Equality includes the type,
    // so an I2 that arrived as an I4 would fail even with the same number.
    EXPECT_EQ(echo->received, value) << echo->received.Describe();
    EXPECT_EQ(answer, value) << answer.Describe();
  }
}

TEST_F(ComDispatchTest, ObjectsComeBackCallable) {
  auto echo = std::make_shared<EchoObject>();
  echo->child = std::make_shared<EchoObject>();
  const DispatchPtr object = ThroughCom(echo);

  const DispatchPtr child = object->Get("Child").AsDispatch();
  // The call must reach the real child behind the returned object, which the next line confirms by
  // looking at what that child received.
  EXPECT_EQ(child->Call("Echo", {Variant(5)}), Variant(5));
  EXPECT_EQ(echo->child->received, Variant(5));

  // An object passed as an argument arrives as an object the callee can call.
  const Variant passed = object->Call("Echo", {Variant(DispatchPtr(echo->child))});
  // The child has now crossed COM twice, as an argument and as a result, and calls on it still
  // have to arrive at the original object.
  EXPECT_EQ(passed.AsDispatch()->Call("Echo", {Variant("again")}), Variant("again"));
  EXPECT_EQ(echo->child->received, Variant("again"));

  // A null object keeps its dispatch type on the way through and does not turn into an empty
  // value. Asking for the object then throws.
  const Variant nothing = object->Call("Echo", {Variant(DispatchPtr())});
  EXPECT_EQ(nothing.Type(), VarType::kDispatch);
  EXPECT_THROW(nothing.AsDispatch(), VariantError);
}

TEST_F(ComDispatchTest, ReferencesAreWrittenBackAndValuesAreNot) {
  auto echo = std::make_shared<EchoObject>();
  const DispatchPtr object = ThroughCom(echo);

  Variant lower, upper;
  // Both variables start empty, so the reference must be able to take a value of another type,
  // here an array of doubles.
  object->Call("Corners", {Argument::ByRef(lower), Argument::ByRef(upper)});
  EXPECT_EQ(lower, Variant::Point(1, 2, 0));
  EXPECT_EQ(upper, Variant::Point(3.5, 4.25, 0));

  // ZoomWindow's way: two points by reference, arriving as they were sent.
  Variant first = Variant::Point(0, 0, 0), second = Variant::Point(10, 20, 0);
  // received holds (0, 0, 0), the first point as sent, while the variables end up exchanged: first
  // is (10, 20, 0) and second is (0, 0, 0).
  object->Call("Swap", {Argument::ByRef(first), Argument::ByRef(second)});
  EXPECT_EQ(echo->received, Variant::Point(0, 0, 0));
  EXPECT_EQ(first, Variant::Point(10, 20, 0));
  EXPECT_EQ(second, Variant::Point(0, 0, 0));

  Variant kept = Variant::Point(5, 5, 5);
  // Here the swap works on by-value arguments, so the callee may change them freely without kept
  // being touched.
  object->Call("Swap", {Variant(kept), Variant(1)});
  EXPECT_EQ(kept, Variant::Point(5, 5, 5));
}

TEST_F(ComDispatchTest, ArgumentsArriveInDeclarationOrderAndKindsAsAsked) {
  auto echo = std::make_shared<EchoObject>();
  const DispatchPtr object = ThroughCom(echo);
  EXPECT_EQ(object->Call("Count", {Variant(1), Variant(2), Variant(3)}), Variant(3));
  // The answer does not matter here; the call is made so that kinds holds a get after the method
  // call.
  object->Get("Count");
  EXPECT_EQ(echo->kinds, (std::vector<CallKind>{CallKind::kMethod, CallKind::kGet}));
}

TEST_F(ComDispatchTest, FailuresCarryMemberCodeAndText) {
  auto echo = std::make_shared<EchoObject>();
  const DispatchPtr object = ThroughCom(echo);

  const AutomationError failed = ErrorOf([&] { object->Call("Fail"); });
  EXPECT_EQ(failed.Member(), "Fail");
  // The equal code shows that a failure raised inside the object is not replaced by a general
  // exception code on its way through COM.
  EXPECT_EQ(failed.Code(), hresult::kInvalidArg);  // the object's own code, through EXCEPINFO
  EXPECT_EQ(failed.Text(), "画像がありません");

  const AutomationError unknown = ErrorOf([&] { object->Call("NoSuchMember"); });
  EXPECT_EQ(unknown.Member(), "NoSuchMember");
  EXPECT_EQ(unknown.Code(), hresult::kUnknownName);
  // Only the presence of a text is required, so its wording stays open, unlike the object's own
  // message above.
  EXPECT_FALSE(unknown.Text().empty());

  // Corners checks its argument count before it touches the second argument, so one argument gives
  // the object's own error.
  const AutomationError count = ErrorOf([&] { object->Call("Corners", {Variant(1)}); });
  EXPECT_EQ(count.Code(), hresult::kBadParamCount);
}

// The simulated CAD application through COM behaves and journals as it does in-process.
TEST_F(ComDispatchTest, SimulatedApplicationThroughCom) {
  auto application = simcad::Application::Create("BricscadApp.AcadApplication");
  application->SetWindowState(simcad::kWindowMinimized);
  // The handle needs more than 32 bits, so a conversion that cut it to 32 would lose the leading 7
  // and fail the HWND check below.
  application->SetWindowHandle(0x0000000700020A3C);
  const DispatchPtr app = ThroughCom(application);

  EXPECT_EQ(app->Get("WindowState"), Variant(simcad::kWindowMinimized));
  app->Put("WindowState", Variant(simcad::kWindowMaximized));
  // Read from the simulated application directly, to show that the put changed the object itself.
  EXPECT_EQ(application->WindowState(), simcad::kWindowMaximized);
  EXPECT_EQ(app->Get("HWND").AsInt64(), 0x0000000700020A3C);
  const DispatchPtr document = app->Get("ActiveDocument").AsDispatch();
  // The variable is read back as a 16-bit integer, while the set below sends a plain 0, which the
  // journal shows as I4(0). The types are kept as sent in each direction.
  EXPECT_EQ(document->Call("GetVariable", {Variant("FILEDIA")}), Variant(std::int16_t{1}));
  document->Call("SetVariable", {Variant("FILEDIA"), Variant(0)});
  const DispatchPtr state = app->Call("GetAcadState").AsDispatch();
  EXPECT_EQ(state->Get("IsQuiescent"), Variant(true));

  // Only calls that went through the dispatch interface appear, once each and in order. The direct
  // SetWindowState, SetWindowHandle and WindowState calls of the test leave no line.
  EXPECT_EQ(application->GetJournal().Lines(),
            (std::vector<std::string>{
                "Application.WindowState get()",
                "Application.WindowState put(I4(3))",
                "Application.HWND get()",
                "Application.ActiveDocument get()",
                "Document.GetVariable call(BSTR(\"FILEDIA\"))",
                "Document.SetVariable call(BSTR(\"FILEDIA\"), I4(0))",
                "Application.GetAcadState call()",
                "AcadState.IsQuiescent get()",
            }));
}

TEST_F(ComDispatchTest, SimulatedFaultsReachTheCaller) {
  auto application = simcad::Application::Create("ZWCAD.Application");
  const DispatchPtr app = ThroughCom(application);

  // ZWCAD has no GetAcadState.
  EXPECT_EQ(ErrorOf([&] { app->Call("GetAcadState"); }).Code(), hresult::kUnknownName);

  // The fault applies to a single read: the first Get throws it with its code and text, and the
  // second Get below answers normally again.
  application->FailMember("WindowState", {hresult::kException, "CAD の応答がありません", 1});
  const AutomationError fault = ErrorOf([&] { app->Get("WindowState"); });
  EXPECT_EQ(fault.Member(), "WindowState");
  EXPECT_EQ(fault.Code(), hresult::kException);
  EXPECT_EQ(fault.Text(), "CAD の応答がありません");
  EXPECT_EQ(app->Get("WindowState"), Variant(simcad::kWindowNormal));

  // The adapter still holds its object after this, so the failure arrives as an error from the
  // call and not through a null pointer.
  application->Disconnect();
  EXPECT_EQ(ErrorOf([&] { app->Get("HWND"); }).Code(), hresult::kDisconnected);
}

}  // namespace
}  // namespace rectiq::cad::win32
