/*
 * Pins down the conversion rules of Variant, the value type of automation calls: how numbers,
 * text, booleans, objects and arrays turn into one another, and which code a refused conversion
 * carries. Most tests build a value, coerce it and compare the result, while FailureOf turns a
 * thrown VariantError into a code that can be compared. The later tests cover equality, arguments
 * written back by a callee, and the text of an AutomationError.
 */
#include "cad/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "cad/automation_error.h"
#include "cad/dispatch.h"

namespace rectiq::cad {
namespace {

constexpr std::int32_t kMismatch = hresult::kTypeMismatch;
constexpr std::int32_t kOverflow = hresult::kOverflow;

// The code a coercion fails with, or nullopt when it succeeds.
template <class F>
std::optional<std::int32_t> FailureOf(F coerce) {
  // Only VariantError is caught. Another exception type leaves this helper and fails the test, so
  // it cannot pass for an expected code.
  try {
    coerce();
    return std::nullopt;
  } catch (const VariantError& error) {
    return error.Code();
  }
}

class NullDispatch : public Dispatch {
 public:
  Variant Invoke(const std::string&, CallKind, std::span<Argument>) override { return {}; }
};

// One row of the AsInt table. A non-zero error means the coercion must throw that code, and
// expected is then not looked at.
struct IntCase {
  Variant value;
  std::int32_t expected = 0;  // when error is 0
  std::int32_t error = 0;
};

TEST(VariantTest, AsIntRoundsHalvesToEvenAndRefusesWhatDoesNotFit) {
  // The range is checked after rounding. 2147483647.4 rounds down to the largest value and fits,
  // but 2147483647.5 goes to the even 2147483648 and overflows. At the other end, -2147483648.5
  // goes to the even -2147483648 and still fits. NaN counts as an overflow, while text that is not
  // wholly a number, the empty string included, is a mismatch.
  const IntCase cases[] = {
      {Variant(2.5), 2},
      {Variant(3.5), 4},
      {Variant(-2.5), -2},
      {Variant(-0.5), 0},
      {Variant(1.4999), 1},
      {Variant(-1.5), -2},
      {Variant(true), -1},
      {Variant(false), 0},
      {Variant(std::int16_t{-7}), -7},
      {Variant(std::int64_t{123}), 123},
      {Variant(), 0},
      {Variant(" 42 "), 42},
      {Variant("2.5"), 2},
      {Variant("-1e2"), -100},
      {Variant(2147483647.4), 2147483647},
      {Variant(-2147483648.5), std::numeric_limits<std::int32_t>::min()},
      {Variant(2147483647.5), 0, kOverflow},
      {Variant(std::int64_t{1} << 31), 0, kOverflow},
      {Variant(std::nan("")), 0, kOverflow},
      {Variant("abc"), 0, kMismatch},
      {Variant("12abc"), 0, kMismatch},
      {Variant(""), 0, kMismatch},
      {Variant(DispatchPtr(std::make_shared<NullDispatch>())), 0, kMismatch},
      {Variant::Point(1, 2, 3), 0, kMismatch},
  };
  for (const IntCase& c : cases) {
    // Adds the value to a failure message, as the rows share the same two expectations.
    SCOPED_TRACE(c.value.Describe());
    if (c.error) {
      EXPECT_EQ(FailureOf([&] { c.value.AsInt(); }), c.error);
    } else {
      EXPECT_EQ(c.value.AsInt(), c.expected);
    }
  }
}

TEST(VariantTest, AsInt16KeepsToItsRange) {
  EXPECT_EQ(Variant(-32768.4).AsInt16(), -32768);
  EXPECT_EQ(Variant(std::int32_t{32767}).AsInt16(), 32767);
  // 32767.5 rounds to the even 32768, one past the top of the range, whereas -32768.4 above rounds
  // back to the lowest value and is accepted.
  EXPECT_EQ(FailureOf([] { Variant(32767.5).AsInt16(); }), kOverflow);
  EXPECT_EQ(FailureOf([] { Variant(std::int32_t{40000}).AsInt16(); }), kOverflow);
  // The text is a valid number, so the failure is an overflow and not a mismatch.
  EXPECT_EQ(FailureOf([] { Variant("-40000").AsInt16(); }), kOverflow);
}

TEST(VariantTest, AsBoolAsDoubleAsString) {
  EXPECT_FALSE(Variant().AsBool());
  EXPECT_FALSE(Variant(0.0).AsBool());
  // Truth is tested on the value itself, without rounding: 0.1 is true although AsInt would make
  // it 0.
  EXPECT_TRUE(Variant(0.1).AsBool());
  EXPECT_TRUE(Variant(std::int16_t{-1}).AsBool());
  EXPECT_TRUE(Variant(" true").AsBool());
  EXPECT_FALSE(Variant("FALSE").AsBool());
  EXPECT_FALSE(Variant("0").AsBool());
  EXPECT_TRUE(Variant("-1").AsBool());
  // Of words, the tests accept true and false, in either letter case and after a space; numeric
  // text also works, by its value.
  EXPECT_EQ(FailureOf([] { Variant("yes").AsBool(); }), kMismatch);

  // Automation represents true as -1, so a boolean turned into a number gives -1 and not the 1 of
  // C++.
  EXPECT_EQ(Variant(true).AsDouble(), -1.0);
  EXPECT_EQ(Variant(std::int32_t{7}).AsDouble(), 7.0);
  EXPECT_EQ(Variant("1e3").AsDouble(), 1000.0);
  EXPECT_EQ(Variant("+0.25").AsDouble(), 0.25);
  // A comma is refused as the decimal separator, and so are inf and nan, which the standard C++
  // parsers would accept.
  EXPECT_EQ(FailureOf([] { Variant("1,5").AsDouble(); }), kMismatch);
  EXPECT_EQ(FailureOf([] { Variant("inf").AsDouble(); }), kMismatch);
  EXPECT_EQ(FailureOf([] { Variant("nan").AsDouble(); }), kMismatch);
  EXPECT_EQ(FailureOf([] { Variant(DispatchPtr()).AsDouble(); }), kMismatch);

  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(std::int16_t{5}).AsString(), "5");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  EXPECT_EQ(Variant(1234.5).AsString(), "1234.5");
  EXPECT_EQ(Variant(1e20).AsString(), "1E+20");
  EXPECT_EQ(Variant("画像").AsString(), "画像");
  EXPECT_EQ(FailureOf([] { Variant::Point(0, 0, 0).AsString(); }), kMismatch);
}

TEST(VariantTest, DispatchMustBeAnObject) {
  auto object = std::make_shared<NullDispatch>();
  EXPECT_EQ(Variant(DispatchPtr(object)).AsDispatch(), object);
  // A null object is still of dispatch type, but AsDispatch refuses it, so callers get an
  // exception here and not a null pointer to call through.
  EXPECT_EQ(FailureOf([] { Variant(DispatchPtr()).AsDispatch(); }), kMismatch);
  EXPECT_EQ(FailureOf([] { Variant().AsDispatch(); }), kMismatch);
  EXPECT_EQ(FailureOf([] { Variant(std::int32_t{1}).AsDispatch(); }), kMismatch);
}

TEST(VariantTest, ArraysCoerceTheirElementsToTheElementType) {
  // Each element goes through the same coercion as a single value: 2.6 rounds to 3 and the text 3
  // becomes the number 3, which gives I2[](0, 3, 3).
  const Variant types = Variant::Array(VarType::kInt16, {Variant(0), Variant(2.6), Variant("3")});
  EXPECT_EQ(types.Type(), VarType::kArray);
  EXPECT_EQ(types.ElementType(), VarType::kInt16);
  ASSERT_EQ(types.Elements().size(), 3u);
  for (const Variant& element : types.Elements()) EXPECT_EQ(element.Type(), VarType::kInt16);
  EXPECT_EQ(types.Describe(), "I2[](0, 3, 3)");

  // A variant array keeps each element's own type: the selection filter's values.
  const Variant values = Variant::Array(VarType::kVariant, {Variant("IMAGE,*POLYLINE"), Variant()});
  EXPECT_EQ(values.Describe(), "VARIANT[](BSTR(\"IMAGE,*POLYLINE\"), EMPTY)");

  const Variant point = Variant::Point(1.5, -2, 0);
  EXPECT_EQ(point.ElementType(), VarType::kDouble);
  EXPECT_EQ(point.AsDoubles(), (std::vector<double>{1.5, -2, 0}));
  EXPECT_EQ(Variant::Int16s({5, 8}).Describe(), "I2[](5, 8)");

  // An element that cannot be converted fails the whole array with that element's own code:
  // overflow for 40000, mismatch for the text.
  EXPECT_EQ(FailureOf([] { Variant::Array(VarType::kInt16, {Variant(40000)}); }), kOverflow);
  EXPECT_EQ(FailureOf([] { Variant::Array(VarType::kDouble, {Variant("x")}); }), kMismatch);
  EXPECT_EQ(FailureOf([] { Variant(std::int32_t{1}).Elements(); }), kMismatch);
  // The first element converts to 1, but an array cannot become a single double, so the second one
  // fails the call.
  EXPECT_EQ(FailureOf([] {
              Variant::Array(VarType::kDouble, {Variant("1"), Variant::Point(0, 0, 0)});
            }),
            kMismatch);
}

TEST(VariantTest, EqualityComparesTypeAndValue) {
  EXPECT_EQ(Variant(std::int32_t{3}), Variant(std::int32_t{3}));
  EXPECT_NE(Variant(std::int32_t{3}), Variant(std::int16_t{3}));
  EXPECT_NE(Variant(std::int32_t{3}), Variant(3.0));
  EXPECT_EQ(Variant::Point(1, 2, 3), Variant::Doubles({1, 2, 3}));
  // Both sides hold the doubles 1 and 2, yet they differ because the element type of the array is
  // part of the comparison.
  EXPECT_NE(Variant::Doubles({1, 2}),
            Variant::Array(VarType::kVariant, {Variant(1.0), Variant(2.0)}));
  EXPECT_EQ(Variant(3.0).ChangeType(VarType::kInt32), Variant(std::int32_t{3}));
}

// A callee that answers like GetBoundingBox: it writes its two by-reference arguments.
class BoundingBoxDispatch : public Dispatch {
 public:
  Variant Invoke(const std::string&, CallKind, std::span<Argument> args) override {
    args[0].Target() = Variant::Point(1, 2, 0);
    args[1].Target() = Variant::Point(30, 40, 0);
    return Variant();
  }
};

TEST(VariantTest, ByReferenceArgumentsAreWrittenBackAndByValueOnesAreNot) {
  BoundingBoxDispatch entity;
  Variant minPoint, maxPoint;
  entity.Call("GetBoundingBox", {Argument::ByRef(minPoint), Argument::ByRef(maxPoint)});
  EXPECT_EQ(minPoint, Variant::Point(1, 2, 0));
  EXPECT_EQ(maxPoint, Variant::Point(30, 40, 0));

  Variant untouched(std::int32_t{7});
  // The callee writes to both arguments, but untouched was passed by value, so that write ends in
  // the argument's own copy and the variable stays 7.
  entity.Call("GetBoundingBox", {untouched, Argument::ByRef(maxPoint)});
  EXPECT_EQ(untouched, Variant(std::int32_t{7}));
}

TEST(AutomationErrorTest, CarriesMemberCodeAndText) {
  const AutomationError error("GetAcadState", hresult::kUnknownName, "Unknown name.");
  EXPECT_EQ(error.Member(), "GetAcadState");
  // The literal does not fit a signed 32-bit integer, so the cast gives the negative code that
  // Code returns; what() prints it in hexadecimal again.
  EXPECT_EQ(error.Code(), std::int32_t(0x80020006));
  EXPECT_EQ(error.Text(), "Unknown name.");
  EXPECT_STREQ(error.what(), "GetAcadState: Unknown name. (0x80020006)");
}

}  // namespace
}  // namespace rectiq::cad
