// Our objects behind IDispatch.
// Supports: DISPATCH_PROPERTYGET, DISPATCH_METHOD (both together read as a property get, as the
// client asks), DISPATCH_PROPERTYPUT with the named DISPID_PROPERTYPUT argument, by-value
// arguments and VT_BYREF | VT_VARIANT references written back on success, failures as their own
// HRESULT or as DISP_E_EXCEPTION with EXCEPINFO. Does not: other named arguments,
// DISPATCH_PROPERTYPUTREF, type information, write back into references of other types (they are
// read as values).

#include "cad/win32/exposed_dispatch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "cad/win32/com_error.h"
#include "cad/win32/variant.h"
#include "platform/ascii_case.h"
#include "platform/text_encoding.h"
#include "platform/win32/com_object.h"

namespace rectiq::cad::win32 {

using platform::win32::ComPtr;
using platform::win32::UniqueVariant;

namespace {

// The length is passed along, so embedded zeros survive. The caller owns the returned BSTR.
BSTR NewBstr(const std::string& utf8) {
  const std::u16string text = platform::Utf16FromUtf8(utf8);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
}

// Presents one Dispatch object to COM clients. GetIDsOfNames numbers the names a client asks for,
// and Invoke accepts only numbers given out that way by this same instance, turns the arguments
// into Variants, forwards the call by name and converts the answer back.
class ExposedDispatch final : public platform::win32::ComObject<IDispatch> {
 public:
  ExposedDispatch(DispatchPtr object, std::shared_ptr<const CallObserver> observer)
      : object_(std::move(object)), observer_(std::move(observer)) {}

  // A count of zero tells clients that there is no type information; GetTypeInfo accordingly
  // refuses every index.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    try {
      const std::string member =
          platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(names[0]));
      // Any name gets a number, whether or not the object has such a member; that shows only when
      // Invoke forwards the call. Lookup ignores ASCII case, so "Visible" and "VISIBLE" share a
      // number, and the spelling seen first is the one passed on.
      auto found = ids_.find(member);
      if (found == ids_.end()) {
        names_.push_back(member);
        found = ids_.emplace(member, DISPID(names_.size())).first;
      }
      ids[0] = found->second;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    // Parameter names: no member takes named arguments.
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // Numbers start at 1, so the predefined DISPIDs, which are zero or negative, are refused. The
    // sign is tested first because a negative id would become huge in the cast.
    if (id < 1 || std::size_t(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
    const std::string& member = names_[std::size_t(id) - 1];

    CallKind kind = CallKind::kMethod;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      kind = CallKind::kPut;
    } else if (flags & DISPATCH_PROPERTYGET) {
      kind = CallKind::kGet;
    }
    DISPPARAMS none{};
    if (!parameters) parameters = &none;
    if (parameters->cArgs && !parameters->rgvarg) return E_POINTER;
    if (kind == CallKind::kPut) {
      // The new value of a property put has to arrive as the one argument named
      // DISPID_PROPERTYPUT.
      if (parameters->cNamedArgs != 1 || !parameters->rgdispidNamedArgs ||
          parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
      }
    } else if (parameters->cNamedArgs != 0) {
      return DISP_E_NONAMEDARGS;
    }

    try {
      // The callee sees the arguments first first; references keep their place in `values`.
      const std::size_t count = parameters->cArgs;
      // Sized once before the loop, so the elements do not move while by-reference arguments refer
      // to them; the write-back below reads the callee's values from here.
      std::vector<Variant> values(count);
      std::vector<Argument> args;
      args.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        // COM passes arguments last first: with three of them, i = 0 reads rgvarg[2].
        const VARIANT& slot = parameters->rgvarg[count - 1 - i];
        try {
          values[i] = FromComVariant(slot);
        } catch (const VariantError&) {
          // Reported as the position in rgvarg, not in calling order: a bad first argument of
          // three gives 2.
          if (argumentError) *argumentError = UINT(count - 1 - i);
          return DISP_E_TYPEMISMATCH;
        }
        if (slot.vt == (VT_BYREF | VT_VARIANT)) {
          args.push_back(Argument::ByRef(values[i]));
        } else {
          args.push_back(Argument(values[i]));
        }
      }

      Variant answer;
      // An inner try of its own keeps failures of the call apart from failures of the conversions
      // after it. The observer runs once the call has ended, before its outcome is reported or any
      // result is written back.
      try {
        answer = object_->Invoke(member, kind, args);
      } catch (const AutomationError& error) {
        Observe();
        return Fail(member, error.Code(), error.Text(), exception);
      } catch (const std::exception& error) {
        Observe();
        return Fail(member, hresult::kException, error.what(), exception);
      }
      Observe();

      // The callee's values go back into the caller's references only when the call succeeded.
      for (std::size_t i = 0; i < count; ++i) {
        VARIANT& slot = parameters->rgvarg[count - 1 - i];
        if (slot.vt != (VT_BYREF | VT_VARIANT) || !args[i].IsByRef()) continue;
        // Converted before the old content is cleared, so a value that cannot be converted leaves
        // this reference of the caller intact. release() then hands ownership to the caller's
        // VARIANT.
        UniqueVariant converted = ToComVariant(values[i], Exposer());
        VariantClear(slot.pvarVal);
        *slot.pvarVal = converted.release();
      }
      if (result) {
        // The caller's result may be uninitialised, so it is initialised and not cleared; if the
        // conversion then throws, it stays empty.
        VariantInit(result);
        *result = ToComVariant(answer, Exposer()).release();
      }
      return S_OK;
    } catch (const AutomationError& error) {
      return Fail(member, error.Code(), error.Text(), exception);
    } catch (const std::exception& error) {
      return Fail(member, hresult::kException, error.what(), exception);
    } catch (...) {
      // No C++ exception may cross the COM boundary.
      return E_UNEXPECTED;
    }
  }

 private:
  ~ExposedDispatch() = default;

  // Objects in answers and written-back arguments are exposed with the same observer, so calls on
  // them are observed too. The lambda holds a share of the observer and not `this`, so it may
  // outlive this object.
  DispatchExposer Exposer() const {
    return [observer = observer_](const DispatchPtr& object) {
      return ExposeDispatch(object, observer);
    };
  }

  void Observe() const noexcept {
    // The observer keeps records; a failure there is no failure of the call.
    if (!observer_ || !*observer_) return;
    // Without the catch an exception from the observer would hit noexcept and end the process.
    try {
      (*observer_)();
    } catch (...) {
    }
  }

  // EXCEPINFO is filled only when DISP_E_EXCEPTION is returned, and its strings then belong to the
  // client. The original code survives in scode: a type mismatch thrown by the object comes back
  // as DISP_E_EXCEPTION with DISP_E_TYPEMISMATCH inside.
  static HRESULT Fail(const std::string& member, std::int32_t code, const std::string& text,
                      EXCEPINFO* exception) {
    const HRESULT result = InvokeResultFor(code);
    if (result == DISP_E_EXCEPTION && exception) {
      *exception = EXCEPINFO{};
      exception->scode = HRESULT(code);
      exception->bstrSource = NewBstr(member);
      exception->bstrDescription = NewBstr(text);
    }
    return result;
  }

  DispatchPtr object_;
  std::shared_ptr<const CallObserver> observer_;
  std::map<std::string, DISPID, platform::AsciiNoCaseLess> ids_;
  // Entries are only appended, never removed or reordered, so a number once given out keeps its
  // name.
  std::vector<std::string> names_;  // by DISPID - 1
};

}  // namespace

// The codes listed go back as the call's own result, without the error text; the others are
// wrapped as DISP_E_EXCEPTION, for which Fail supplies code and text.
HRESULT InvokeResultFor(std::int32_t code) {
  switch (HRESULT(code)) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTFOUND:
    case RPC_E_DISCONNECTED:
    case RPC_E_CALL_REJECTED:
      return HRESULT(code);
    default:
      return DISP_E_EXCEPTION;
  }
}

// Makes a new wrapper on each call, with its own table of numbers, so exposing one object twice
// gives two COM objects whose DISPIDs are not interchangeable.
ComPtr<IDispatch> ExposeDispatch(DispatchPtr object, std::shared_ptr<const CallObserver> observer) {
  return ComPtr<IDispatch>(new ExposedDispatch(std::move(object), std::move(observer)));
}

}  // namespace rectiq::cad::win32
