// VARIANTs that other automation servers hand us, read as Variants; and what we hand them.

#include "cad/win32/variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "platform/win32/com_ptr.h"
#include "tests/support/win32/com_apartment_test.h"

namespace rectiq::cad::win32 {
namespace {

using platform::win32::UniqueSafeArray;
using platform::win32::UniqueVariant;

using VariantConversionTest = testing::ComApartmentTest;

// A VARIANT of a scalar type, set through `fill`.
template <class Fill>
UniqueVariant Make(VARTYPE type, Fill fill) {
  UniqueVariant value;
  // The tag is set here and the value by `fill`, so each caller's lambda must write the union
  // member that matches `type`. A mismatch would make the conversion read the wrong member.
  value.get().vt = type;
  fill(value.get());
  return value;
}

TEST_F(VariantConversionTest, NumbersOfOtherTypesBecomeTheNearestVariantType) {
  struct Case {
    const char* name;
    UniqueVariant from;
    Variant expected;
  };
  // The target must hold every value of the source type: 65535 passes the int16 limit of 32767, so
  // VT_UI2 becomes int32. VT_UINT goes to int64 even for 7. 1 << 63 is one more than int64 can
  // hold, so a double is expected. VT_CY counts ten-thousandths, which makes 12345 into 1.2345.
  Case cases[] = {
      {"VT_NULL", Make(VT_NULL, [](VARIANT&) {}), Variant()},
      {"VT_I1", Make(VT_I1, [](VARIANT& v) { v.cVal = -5; }), Variant(std::int16_t{-5})},
      {"VT_UI1", Make(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), Variant(std::int16_t{200})},
      {"VT_UI2", Make(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), Variant(std::int32_t{65535})},
      {"VT_UI4", Make(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }),
       Variant(std::int64_t{4000000000})},
      {"VT_INT", Make(VT_INT, [](VARIANT& v) { v.intVal = -7; }), Variant(std::int32_t{-7})},
      {"VT_UINT", Make(VT_UINT, [](VARIANT& v) { v.uintVal = 7; }), Variant(std::int64_t{7})},
      {"VT_UI8 large", Make(VT_UI8, [](VARIANT& v) { v.ullVal = 1ull << 63; }),
       Variant(9223372036854775808.0)},
      {"VT_R4", Make(VT_R4, [](VARIANT& v) { v.fltVal = 0.25f; }), Variant(0.25)},
      {"VT_DATE", Make(VT_DATE, [](VARIANT& v) { v.date = 45366.5; }), Variant(45366.5)},
      {"VT_CY", Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 12345; }), Variant(1.2345)},
      {"VT_BOOL", Make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), Variant(true)},
      {"missing argument", Make(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }),
       Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The streamed description is evaluated only when the comparison fails, so a passing case
    // converts once.
    EXPECT_EQ(FromComVariant(c.from.get()), c.expected) << FromComVariant(c.from.get()).Describe();
  }
}

TEST_F(VariantConversionTest, ReferencesAreFollowed) {
  LONG number = 42;
  VARIANT byRefNumber;
  VariantInit(&byRefNumber);
  byRefNumber.vt = VT_BYREF | VT_I4;
  // The VARIANT holds only the address, so `number` must outlive the conversion.
  byRefNumber.plVal = &number;
  EXPECT_EQ(FromComVariant(byRefNumber), Variant(std::int32_t{42}));

  UniqueVariant text = ToComVariant(Variant("図面"));
  VARIANT byRefVariant;
  VariantInit(&byRefVariant);
  byRefVariant.vt = VT_BYREF | VT_VARIANT;
  // Two steps are needed here: through the pointer to the inner VARIANT, then to its string.
  // `text` keeps ownership; `byRefVariant` only borrows it and is not cleared.
  byRefVariant.pvarVal = &text.get();
  EXPECT_EQ(FromComVariant(byRefVariant), Variant("図面"));
}

TEST_F(VariantConversionTest, ArraysKeepTheirOrderWhateverTheirLowerBound) {
  // A SAFEARRAY of VT_R4 from 1 to 3, as a Visual Basic server may make one.
  SAFEARRAYBOUND bound{3, 1};
  // The bound gives the element count first and the lower bound second, so {3, 1} means indices 1,
  // 2 and 3.
  UniqueSafeArray floats(SafeArrayCreate(VT_R4, 1, &bound));
  ASSERT_TRUE(floats);
  const float values[] = {1.5f, -2.0f, 0.125f};
  for (LONG i = 0; i < 3; ++i) {
    float value = values[i];
    // SafeArrayPutElement takes the array's own index, not an offset: values[0] goes to index 1,
    // and index 0 would be refused.
    LONG index = i + 1;
    ASSERT_EQ(SafeArrayPutElement(floats.get(), &index, &value), S_OK);
  }
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_R4;
  // Borrowed from `floats`, which frees the array; clearing `array` as well would free it twice.
  array.parray = floats.get();
  const Variant converted = FromComVariant(array);
  ASSERT_TRUE(converted.IsArray());
  // Exact comparison works because all three values are exact in binary, as float and as double.
  EXPECT_EQ(converted.AsDoubles(), (std::vector<double>{1.5, -2.0, 0.125}));
}

TEST_F(VariantConversionTest, ArraysGoOutWithTheirElementType) {
  struct Case {
    Variant value;
    VARTYPE type;
  };
  const Case cases[] = {
      {Variant::Point(1, 2, 3), VT_ARRAY | VT_R8},
      {Variant::Int16s({0, 8}), VT_ARRAY | VT_I2},
      {Variant::Array(VarType::kInt32, {Variant(1), Variant(2)}), VT_ARRAY | VT_I4},
      {Variant::Array(VarType::kString, {Variant("IMAGE,*POLYLINE")}), VT_ARRAY | VT_BSTR},
      {Variant::Array(VarType::kVariant, {Variant(1.5), Variant("x")}), VT_ARRAY | VT_VARIANT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.Describe());
    UniqueVariant converted = ToComVariant(c.value);
    EXPECT_EQ(converted.get().vt, c.type);
    EXPECT_EQ(SafeArrayGetDim(converted.get().parray), 1u);
    // Starts at a wrong value, so a failed call that leaves it untouched cannot pass for a lower
    // bound of 0.
    LONG lower = -1;
    SafeArrayGetLBound(converted.get().parray, 1, &lower);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(FromComVariant(converted.get()), c.value);
  }
}

TEST_F(VariantConversionTest, WhatAVariantCannotHoldIsATypeMismatch) {
  // The error code decides: DISP_E_PARAMNOTFOUND under the same VT_ERROR tag reads as an empty
  // Variant.
  UniqueVariant unknown = Make(VT_ERROR, [](VARIANT& v) { v.scode = E_FAIL; });
  // Caught by hand because the error's code is checked too, not just its type.
  try {
    FromComVariant(unknown.get());
    FAIL() << "no error";
  } catch (const VariantError& error) {
    EXPECT_EQ(error.Code(), hresult::kTypeMismatch);
  }

  // Two dimensions: the object model has none.
  SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 0}};
  UniqueSafeArray matrix(SafeArrayCreate(VT_R8, 2, bounds));
  VARIANT array;
  VariantInit(&array);
  // The tag is the same as for a one-dimensional array of doubles, so only the SAFEARRAY itself
  // reveals the second dimension.
  array.vt = VT_ARRAY | VT_R8;
  array.parray = matrix.get();
  EXPECT_THROW(FromComVariant(array), VariantError);
}

}  // namespace
}  // namespace rectiq::cad::win32
