#pragma once
// Owners of COM's resources: interface pointers, BSTRs, VARIANTs and SAFEARRAYs.

#include <objbase.h>
#include <oleauto.h>

#include <type_traits>

#include "platform/win32/unique_handle.h"

namespace rectiq::platform::win32 {

template <class Interface>
struct ComReleaseTraits {
  static Interface* Invalid() { return nullptr; }
  static bool IsValid(Interface* value) { return value != nullptr; }
  static void Close(Interface* value) { value->Release(); }
};

// An owned reference to a COM interface.
template <class Interface>
class ComPtr : public UniqueHandle<Interface*, ComReleaseTraits<Interface>> {
  using Base = UniqueHandle<Interface*, ComReleaseTraits<Interface>>;

 public:
  using Base::Base;
  ComPtr() = default;
  ComPtr(ComPtr&&) noexcept = default;
  ComPtr& operator=(ComPtr&&) noexcept = default;

  // Takes a reference of its own to `value`.
  static ComPtr Share(Interface* value) {
    if (value) value->AddRef();
    return ComPtr(value);
  }
  // Another owned reference to the same object.
  ComPtr Copy() const { return Share(this->get()); }

  // The place for a callee that hands out an interface as void** (QueryInterface and kin).
  void** put_void() { return reinterpret_cast<void**>(this->put()); }

  // The object's `Other` interface; empty when the object has none.
  template <class Other>
  ComPtr<Other> Query() const {
    ComPtr<Other> result;
    if (this->get()) this->get()->QueryInterface(__uuidof(Other), result.put_void());
    return result;
  }
};

struct BstrTraits {
  static BSTR Invalid() { return nullptr; }
  static bool IsValid(BSTR value) { return value != nullptr; }
  static void Close(BSTR value) { SysFreeString(value); }
};
using UniqueBstr = UniqueHandle<BSTR, BstrTraits>;

struct SafeArrayTraits {
  static SAFEARRAY* Invalid() { return nullptr; }
  static bool IsValid(SAFEARRAY* value) { return value != nullptr; }
  static void Close(SAFEARRAY* value) { SafeArrayDestroy(value); }
};
using UniqueSafeArray = UniqueHandle<SAFEARRAY*, SafeArrayTraits>;

// A VARIANT that is cleared when its owner goes: put() clears it and hands out VT_EMPTY.
struct VariantTraits {
  static VARIANT Invalid() {
    VARIANT value;
    VariantInit(&value);
    return value;
  }
  static bool IsValid(const VARIANT& value) { return value.vt != VT_EMPTY; }
  static void Close(VARIANT& value) { VariantClear(&value); }
};
using UniqueVariant = UniqueHandle<VARIANT, VariantTraits>;

}  // namespace rectiq::platform::win32
