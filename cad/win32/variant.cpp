/*
 * Converts values both ways between Variant and VARIANT, recursing through arrays and references.
 * Outgoing values pass through ToComVariant, which allocates whatever the VARIANT will own and
 * calls NewSafeArray for arrays; that in turn calls ToComVariant for each element. Incoming values
 * pass through FromComVariant, which peels off references and arrays first and then switches on
 * the plain type; FromSafeArray feeds each element back into it. The two directions are not exact
 * inverses: a VT_DATE comes in as a double and would go out as VT_R8. Failures leave as
 * VariantError, and the Unique wrappers free what was half built.
 */
#include "cad/win32/variant.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/win32/dispatch.h"
#include "cad/win32/exposed_dispatch.h"
#include "platform/text_encoding.h"

namespace rectiq::cad::win32 {

using platform::win32::ComPtr;
using platform::win32::UniqueBstr;
using platform::win32::UniqueSafeArray;
using platform::win32::UniqueVariant;

namespace {

// The type goes into the text in hexadecimal with its flag bits, so an array of VT_DECIMAL reads
// 0x200E.
[[noreturn]] void Unsupported(VARTYPE type) {
  char text[64];
  std::snprintf(text, sizeof text, "Type mismatch: VARIANT type 0x%04X", unsigned(type));
  throw VariantError(hresult::kTypeMismatch, text);
}

[[noreturn]] void Failed(HRESULT code, const char* what) {
  throw VariantError(std::int32_t(code), what);
}

// The SAFEARRAY's elements, reachable while this lives.
class SafeArrayData {
 public:
  // If access fails the constructor throws, so the destructor does not run and no unmatched
  // unaccess happens.
  explicit SafeArrayData(SAFEARRAY* array) : array_(array) {
    const HRESULT result = SafeArrayAccessData(array, &data_);
    if (FAILED(result)) Failed(result, "The array cannot be read");
  }
  // Gives back the lock taken by the constructor. SafeArrayDestroy refuses a locked array, so this
  // object has to die before the array's owner does.
  ~SafeArrayData() { SafeArrayUnaccessData(array_); }
  // A copy would release the same lock twice.
  SafeArrayData(const SafeArrayData&) = delete;
  SafeArrayData& operator=(const SafeArrayData&) = delete;

  unsigned char* Bytes() const { return static_cast<unsigned char*>(data_); }

 private:
  SAFEARRAY* array_;
  void* data_ = nullptr;
};

// Serves for element types as well as for whole values, hence VT_VARIANT for kVariant. An array
// has no code of its own: callers combine VT_ARRAY with the element's type, and an array directly
// typed as array elements is refused.
VARTYPE ComTypeOf(VarType type) {
  switch (type) {
    case VarType::kEmpty:
      return VT_EMPTY;
    case VarType::kInt16:
      return VT_I2;
    case VarType::kInt32:
      return VT_I4;
    case VarType::kDouble:
      return VT_R8;
    case VarType::kString:
      return VT_BSTR;
    case VarType::kDispatch:
      return VT_DISPATCH;
    case VarType::kBool:
      return VT_BOOL;
    case VarType::kVariant:
      return VT_VARIANT;
    case VarType::kInt64:
      return VT_I8;
    case VarType::kArray:
      break;
  }
  throw VariantError(hresult::kTypeMismatch, "Type mismatch: no VARIANT type for it");
}

// Where a VARIANT keeps its value: elements of a typed SAFEARRAY are laid out the same way.
void* ValueOf(VARIANT& variant) {
  // The plain value members share one union and so one address; llVal stands for all of them up to
  // 8 bytes. VT_DECIMAL does not fit this, as it overlaps the type field.
  return &variant.llVal;
}

// The caller owns the returned BSTR and must store it where it will be freed. The explicit length
// keeps embedded zero characters.
BSTR NewBstr(const std::string& utf8) {
  const std::u16string text = platform::Utf16FromUtf8(utf8);
  BSTR result = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
  if (!result) Failed(E_OUTOFMEMORY, "Out of memory for a string");
  return result;
}

ComPtr<IDispatch> ComDispatchOf(const DispatchPtr& object, const DispatchExposer& expose) {
  if (!object) return {};
  // Unwrapping an adapted object hands COM its own pointer again, instead of stacking a second
  // wrapper on the first.
  if (const auto* adapted = dynamic_cast<const ComDispatch*>(object.get())) {
    return ComPtr<IDispatch>::Share(adapted->Object());
  }
  return expose ? expose(object) : ExposeDispatch(object);
}

// Builds the array in place and hands ownership to the caller. For three kInt32 elements
// elementSize is 4, so the last one is written at byte offset 8.
SAFEARRAY* NewSafeArray(const Variant& from, const DispatchExposer& expose) {
  const VARTYPE elementType = ComTypeOf(from.ElementType());
  const std::vector<Variant>& elements = from.Elements();
  UniqueSafeArray array(SafeArrayCreateVector(elementType, 0, ULONG(elements.size())));
  if (!array) Failed(E_OUTOFMEMORY, "Out of memory for an array");
  if (elements.empty()) return array.release();

  const UINT elementSize = SafeArrayGetElemsize(array.get());
  // Declared after `array` so that it is destroyed first: on a throw the lock is gone before the
  // array is destroyed, and on success before the caller receives it.
  SafeArrayData data(array.get());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // The element's value moves into the array, which owns it from then on.
    UniqueVariant element = ToComVariant(elements[i], expose);
    if (elementType != VT_VARIANT && element.get().vt != elementType) {
      // Variant::Array keeps its elements of its element type; this cannot happen.
      Unsupported(element.get().vt);
    }
    // The wrapper must let go before the bytes are copied; otherwise its destructor would free a
    // string or object that the array now holds.
    VARIANT moved = element.release();
    const void* source = elementType == VT_VARIANT ? static_cast<const void*>(&moved)
                                                   : static_cast<const void*>(ValueOf(moved));
    std::memcpy(data.Bytes() + i * elementSize, source, elementSize);
  }
  return array.release();
}

// Reads without taking ownership of `array`. A null pointer counts as an empty array.
Variant FromSafeArray(SAFEARRAY* array, VARTYPE declaredType) {
  if (!array) return Variant::Array(VarType::kVariant, {});
  if (SafeArrayGetDim(array) != 1) {
    throw VariantError(hresult::kTypeMismatch, "Type mismatch: arrays of one dimension only");
  }
  VARTYPE elementType = declaredType;
  // Reached with VT_EMPTY when the VARIANT's type was VT_ARRAY with no element bits; the array
  // itself is then asked.
  if (elementType == VT_EMPTY) SafeArrayGetVartype(array, &elementType);
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  // Bounds are inclusive and need not start at 0: 1 to 3 gives 3 elements. An empty array has its
  // upper bound one below the lower, which gives 0.
  const LONG count = upper >= lower ? upper - lower + 1 : 0;

  // Decimals fill the whole VARIANT, type included; they are no element type we read.
  if (elementType == VT_DECIMAL || elementType == VT_RECORD) Unsupported(VT_ARRAY | elementType);
  const UINT elementSize = SafeArrayGetElemsize(array);
  std::vector<Variant> elements;
  elements.reserve(std::size_t(count));
  {
    SafeArrayData data(array);
    for (LONG i = 0; i < count; ++i) {
      const unsigned char* element = data.Bytes() + std::size_t(i) * elementSize;
      if (elementType == VT_VARIANT) {
        // Elements may themselves be arrays or references, so each takes the full conversion.
        elements.push_back(FromComVariant(*reinterpret_cast<const VARIANT*>(element)));
        continue;
      }
      // A borrowed view of the element as a VARIANT: converting it copies what it needs.
      VARIANT view;
      VariantInit(&view);
      view.vt = elementType;
      // Guards the copy below, which may write no more than the 8 bytes of the value. The view is
      // never cleared, since the array still owns any string or object in it.
      if (elementSize > sizeof view.llVal) Unsupported(VT_ARRAY | elementType);
      std::memcpy(ValueOf(view), element, elementSize);
      elements.push_back(FromComVariant(view));
    }
  }

  // The array keeps its element type where a Variant has it; other numbers widen as scalars do.
  VarType type = VarType::kVariant;
  switch (elementType) {
    case VT_I2:
      type = VarType::kInt16;
      break;
    case VT_I4:
      type = VarType::kInt32;
      break;
    case VT_R8:
      type = VarType::kDouble;
      break;
    case VT_BSTR:
      type = VarType::kString;
      break;
    case VT_BOOL:
      type = VarType::kBool;
      break;
    case VT_DISPATCH:
      type = VarType::kDispatch;
      break;
    case VT_I8:
      type = VarType::kInt64;
      break;
    case VT_VARIANT:
      break;
    default:
      // Uses the type the first element was converted to: VT_UI1 elements arrive as kInt16. With
      // no element to look at, kVariant is used.
      type = elements.empty() ? VarType::kVariant : elements.front().Type();
      break;
  }
  return Variant::Array(type, std::move(elements));
}

// Lets OLE do the scaling: a VT_CY of 12.5 is stored as the integer 125000 and comes back as 12.5.
// The VT_R8 result owns nothing, so it needs no clearing.
double DoubleOf(const VARIANT& from) {
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT result = VariantChangeType(&converted, const_cast<VARIANT*>(&from), 0, VT_R8);
  if (FAILED(result)) Failed(result, "The number cannot be read as a double");
  return converted.dblVal;
}

}  // namespace

void ToComVariant(const Variant& from, VARIANT* to, const DispatchExposer& expose) {
  VariantInit(to);
  // Each case sets vt after its value. If an allocation or nested conversion throws, the type is
  // still VT_EMPTY and clearing the VARIANT touches no stray pointer.
  switch (from.Type()) {
    case VarType::kEmpty:
      return;
    case VarType::kBool:
      // VARIANT_TRUE is -1, not 1, so a C++ bool must not be assigned directly.
      to->boolVal = from.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
      to->vt = VT_BOOL;
      return;
    case VarType::kInt16:
      to->iVal = from.AsInt16();
      to->vt = VT_I2;
      return;
    case VarType::kInt32:
      to->lVal = from.AsInt();
      to->vt = VT_I4;
      return;
    case VarType::kInt64:
      to->llVal = from.AsInt64();
      to->vt = VT_I8;
      return;
    case VarType::kDouble:
      to->dblVal = from.AsDouble();
      to->vt = VT_R8;
      return;
    case VarType::kString:
      to->bstrVal = NewBstr(from.AsString());
      to->vt = VT_BSTR;
      return;
    case VarType::kDispatch:
      // A null object ("Nothing") travels as VT_DISPATCH without a pointer.
      to->pdispVal = ComDispatchOf(from.ObjectOrNothing(), expose).release();
      to->vt = VT_DISPATCH;
      return;
    case VarType::kArray:
      to->parray = NewSafeArray(from, expose);
      to->vt = VT_ARRAY | ComTypeOf(from.ElementType());
      return;
    // kVariant describes the elements of an array and is no type for a single value to send.
    case VarType::kVariant:
      break;
  }
  Unsupported(VT_EMPTY);
}

UniqueVariant ToComVariant(const Variant& from, const DispatchExposer& expose) {
  UniqueVariant result;
  ToComVariant(from, result.put(), expose);
  return result;
}

Variant FromComVariant(const VARIANT& from) {
  // Tested before the general VT_BYREF case. The recursion also handles a referenced VARIANT that
  // is itself a reference or an array.
  if (from.vt == (VT_BYREF | VT_VARIANT)) {
    if (!from.pvarVal) Unsupported(from.vt);
    return FromComVariant(*from.pvarVal);
  }
  // Also tested before the general VT_BYREF case, so an array by reference is read where it lies
  // instead of being copied first. For VT_BYREF | VT_ARRAY | VT_I4 (0x6003) the mask leaves VT_I4.
  if (from.vt & VT_ARRAY) {
    SAFEARRAY* array =
        (from.vt & VT_BYREF) ? (from.pparray ? *from.pparray : nullptr) : from.parray;
    return FromSafeArray(array, VARTYPE(from.vt & VT_TYPEMASK));
  }
  if (from.vt & VT_BYREF) {
    // A reference to a plain value: read a copy of the value itself.
    UniqueVariant value;
    const HRESULT result = VariantCopyInd(value.put(), const_cast<VARIANT*>(&from));
    if (FAILED(result)) Failed(result, "The referenced value cannot be read");
    return FromComVariant(value.get());
  }
  switch (from.vt) {
    case VT_EMPTY:
    // Null and empty become the same value here, so a VT_NULL sent back out is VT_EMPTY.
    case VT_NULL:
      return Variant();
    case VT_ERROR:
      // What a caller passes for an optional argument it leaves out.
      if (from.scode == DISP_E_PARAMNOTFOUND) return Variant();
      break;
    case VT_BOOL:
      // Any nonzero value counts as true, including the 1 that some callers store.
      return Variant(from.boolVal != VARIANT_FALSE);
    case VT_I1:
      return Variant(std::int16_t(from.cVal));
    case VT_UI1:
      return Variant(std::int16_t(from.bVal));
    case VT_I2:
      return Variant(std::int16_t(from.iVal));
    case VT_UI2:
      return Variant(std::int32_t(from.uiVal));
    case VT_I4:
      return Variant(std::int32_t(from.lVal));
    case VT_INT:
      return Variant(std::int32_t(from.intVal));
    case VT_UI4:
      return Variant(std::int64_t(from.ulVal));
    case VT_UINT:
      return Variant(std::int64_t(from.uintVal));
    case VT_I8:
      return Variant(std::int64_t(from.llVal));
    case VT_UI8:
      // Values up to 2^63 - 1 stay exact. Larger ones fall through to a double and may round: 2^64
      // - 1 becomes 2^64.
      if (from.ullVal <= ULONGLONG(std::numeric_limits<std::int64_t>::max())) {
        return Variant(std::int64_t(from.ullVal));
      }
      return Variant(double(from.ullVal));
    case VT_R4:
      return Variant(double(from.fltVal));
    case VT_R8:
      return Variant(from.dblVal);
    case VT_DATE:
      return Variant(from.date);  // days since 30 December 1899, as OLE keeps dates
    case VT_CY:
    case VT_DECIMAL:
      return Variant(DoubleOf(from));
    case VT_BSTR:
      // SysStringLen is 0 for a null BSTR, which therefore reads as an empty string; embedded zero
      // characters are kept.
      return Variant(platform::Utf8FromUtf16(std::u16string_view(
          reinterpret_cast<const char16_t*>(from.bstrVal), SysStringLen(from.bstrVal))));
    case VT_DISPATCH:
      return Variant(from.pdispVal ? DispatchFromCom(from.pdispVal) : DispatchPtr());
    case VT_UNKNOWN: {
      // A null pointer is "Nothing", as for VT_DISPATCH. A live object without IDispatch leaves
      // the switch and is refused as type 0x000D.
      if (!from.punkVal) return Variant(DispatchPtr());
      ComPtr<IDispatch> object;
      if (SUCCEEDED(from.punkVal->QueryInterface(IID_IDispatch, object.put_void()))) {
        return Variant(DispatchFromCom(object.get()));
      }
      break;
    }
    default:
      break;
  }
  Unsupported(from.vt);
}

}  // namespace rectiq::cad::win32
