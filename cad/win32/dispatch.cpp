// Late-bound calls on a COM object through IDispatch.
// Supports: property get (asked as DISPATCH_PROPERTYGET | DISPATCH_METHOD, as Automation
// controllers do), property put with the named DISPID_PROPERTYPUT argument, method calls, by-value
// arguments and VT_BYREF | VT_VARIANT references written back after the call, EXCEPINFO texts
// (deferred ones too). Does not: DISPATCH_PROPERTYPUTREF, named arguments, type information.

#include "cad/win32/dispatch.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "cad/win32/com_error.h"
#include "cad/win32/variant.h"
#include "platform/ascii_case.h"
#include "platform/text_encoding.h"

namespace rectiq::cad::win32 {

using platform::win32::ComPtr;
using platform::win32::UniqueBstr;
using platform::win32::UniqueVariant;

// The arguments go to Invoke as one array of VARIANTs; each slot is owned by its UniqueVariant.
static_assert(sizeof(UniqueVariant) == sizeof(VARIANT) && std::is_standard_layout_v<UniqueVariant>);

namespace {

std::string TextOf(const UniqueBstr& text) {
  if (!text) return "";
  return platform::Utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.get()), SysStringLen(text.get())));
}

// The failure an Invoke reported, with the object's own words when it gave some.
AutomationError InvokeError(const std::string& member, HRESULT result, EXCEPINFO& exception) {
  if (result == DISP_E_EXCEPTION && exception.pfnDeferredFillIn) {
    exception.pfnDeferredFillIn(&exception);
  }
  // Owned from here on, whatever the outcome.
  const UniqueBstr source(exception.bstrSource);
  const UniqueBstr description(exception.bstrDescription);
  const UniqueBstr helpFile(exception.bstrHelpFile);
  if (result != DISP_E_EXCEPTION) return ComError(member, result);
  // The object's own code says more than DISP_E_EXCEPTION; a failure without one keeps that.
  const HRESULT code = FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION;
  return ComError(member, code, TextOf(description));
}

}  // namespace

ComDispatch::ComDispatch(ComPtr<IDispatch> object) : object_(std::move(object)) {}

DISPID ComDispatch::IdOf(const std::string& member) {
  // Names are resolved once per object: across processes each lookup is a round trip.
  const auto found = ids_.find(member);
  if (found != ids_.end()) return found->second;
  std::u16string name = platform::Utf16FromUtf8(member);
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(name.data())};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT result = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(result)) throw ComError(member, result);
  ids_.emplace(member, id);
  return id;
}

Variant ComDispatch::Invoke(const std::string& member, CallKind kind, std::span<Argument> args) {
  const DISPID id = IdOf(member);

  // Invoke takes the arguments last first. A by-reference argument is a VT_BYREF | VT_VARIANT
  // slot pointing at a VARIANT that holds the caller's value and receives the callee's.
  const std::size_t count = args.size();
  std::vector<UniqueVariant> slots(count);
  std::vector<UniqueVariant> referenced(count);
  try {
    for (std::size_t i = 0; i < count; ++i) {
      UniqueVariant& slot = slots[count - 1 - i];
      if (args[i].IsByRef()) {
        ToComVariant(args[i].Value(), referenced[i].put());
        slot.get().vt = VT_BYREF | VT_VARIANT;
        slot.get().pvarVal = &referenced[i].get();
      } else {
        ToComVariant(args[i].Value(), slot.put());
      }
    }
  } catch (const AutomationError& error) {
    throw AutomationError(member, error.Code(), error.Text());
  }

  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{};
  parameters.rgvarg = count ? reinterpret_cast<VARIANT*>(slots.data()) : nullptr;
  parameters.cArgs = UINT(count);
  WORD flags = DISPATCH_METHOD;
  if (kind == CallKind::kGet) flags = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
  if (kind == CallKind::kPut) {
    flags = DISPATCH_PROPERTYPUT;
    parameters.rgdispidNamedArgs = &putId;
    parameters.cNamedArgs = 1;
  }

  UniqueVariant result;
  EXCEPINFO exception{};
  UINT argumentError = 0;
  const HRESULT outcome = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                          result.put(), &exception, &argumentError);
  if (FAILED(outcome)) throw InvokeError(member, outcome, exception);

  try {
    for (std::size_t i = 0; i < count; ++i) {
      if (args[i].IsByRef()) args[i].Target() = FromComVariant(referenced[i].get());
    }
    return FromComVariant(result.get());
  } catch (const AutomationError& error) {
    throw AutomationError(member, error.Code(), error.Text());
  }
}

DispatchPtr DispatchFromCom(IDispatch* object) {
  return std::make_shared<ComDispatch>(ComPtr<IDispatch>::Share(object));
}

}  // namespace rectiq::cad::win32
