#pragma once
// The IUnknown of a COM object of ours: reference counting from one (the creator's reference) and
// QueryInterface for IUnknown and each interface of the list. Interfaces that the listed ones
// derive from (IDispatch's IUnknown aside) are not answered unless listed themselves.

#include <objbase.h>

#include "platform/reference_count.h"

namespace rectiq::platform::win32 {

template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    // One IUnknown for every interface: COM compares objects by it.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *result = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      (Offer<First>(iid, result) || ... || Offer<Rest>(iid, result));
    }
    if (!*result) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG count = count_.Decrement();
    if (count == 0) delete this;
    return count;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  template <class Interface>
  bool Offer(REFIID iid, void** result) {
    if (!IsEqualIID(iid, __uuidof(Interface))) return false;
    *result = static_cast<Interface*>(this);
    return true;
  }

  ReferenceCount count_;
};

}  // namespace rectiq::platform::win32
