#pragma once
// Variant <-> VARIANT, the one conversion both sides of a late-bound call use.

#include <oaidl.h>
#include <windows.h>

#include <functional>

#include "cad/variant.h"
#include "platform/win32/com_ptr.h"

namespace rectiq::cad::win32 {

// How an object of ours becomes an IDispatch that COM can hand on.
using DispatchExposer = std::function<platform::win32::ComPtr<IDispatch>(const DispatchPtr&)>;

// Fills `*to`, which holds nothing, with `from`: arrays become one-dimensional SAFEARRAYs of their
// element type with lower bound 0, strings UTF-16 BSTRs, objects adapted from IDispatch give
// their IDispatch back, other objects go through `expose` (by default ExposeDispatch). Throws
// VariantError for what a VARIANT cannot carry; `*to` then still holds nothing.
void ToComVariant(const Variant& from, VARIANT* to, const DispatchExposer& expose = {});
platform::win32::UniqueVariant ToComVariant(const Variant& from,
                                            const DispatchExposer& expose = {});

// `from` as a Variant. Numbers of the types a Variant lacks become the nearest it has (unsigned
// and one-byte integers the next wider signed one, VT_R4, VT_DATE, VT_CY and VT_DECIMAL a
// double); VT_NULL and a missing argument (VT_ERROR DISP_E_PARAMNOTFOUND) are empty; references
// are followed; IDispatch is adapted (DispatchFromCom). Throws VariantError for anything else.
Variant FromComVariant(const VARIANT& from);

}  // namespace rectiq::cad::win32
