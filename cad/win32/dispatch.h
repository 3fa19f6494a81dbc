#pragma once
// The Dispatch seam over a real IDispatch: late-bound calls by member name through
// GetIDsOfNames and Invoke.

#include <oaidl.h>
#include <windows.h>

#include <map>
#include <string>

#include "cad/dispatch.h"
#include "platform/ascii_case.h"
#include "platform/win32/com_ptr.h"

namespace rectiq::cad::win32 {

class ComDispatch final : public Dispatch {
 public:
  explicit ComDispatch(platform::win32::ComPtr<IDispatch> object);

  // Throws AutomationError with the member's name, the HRESULT and the object's or the system's
  // text for it.
  Variant Invoke(const std::string& member, CallKind kind, std::span<Argument> args) override;

  IDispatch* Object() const { return object_.get(); }

 private:
  DISPID IdOf(const std::string& member);

  platform::win32::ComPtr<IDispatch> object_;
  std::map<std::string, DISPID, platform::AsciiNoCaseLess> ids_;
};

// `object` (not null) adapted; the adapter takes a reference of its own.
DispatchPtr DispatchFromCom(IDispatch* object);

}  // namespace rectiq::cad::win32
