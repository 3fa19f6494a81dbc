// The running CAD application through COM: the class that HKCR names for the ProgID, its object
// in the running-object table, that object's IDispatch.
// Supports: any ProgID registered under HKEY_CLASSES_ROOT. Does not: start a server that is not
// running (the tool only attaches).

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include "cad/automation_error.h"
#include "cad/running_objects.h"
#include "cad/win32/com_error.h"
#include "cad/win32/dispatch.h"
#include "platform/text_encoding.h"
#include "platform/win32/com_ptr.h"

namespace rectiq::cad {

namespace {

using platform::win32::ComPtr;

class ComRunningObjects final : public RunningObjects {
 public:
  DispatchPtr GetActiveObject(const std::string& progId) override {
    const std::u16string name = platform::Utf16FromUtf8(progId);
    CLSID classId{};
    HRESULT result = CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(name.c_str()), &classId);
    // An empty ProgID is no class; the system may answer it otherwise.
    if (progId.empty()) result = CO_E_CLASSSTRING;
    if (FAILED(result)) throw win32::ComError("CLSIDFromProgID", result);

    ComPtr<IUnknown> running;
    result = ::GetActiveObject(classId, nullptr, running.put());
    if (FAILED(result)) throw win32::ComError("GetActiveObject", result);
    if (!running) throw win32::ComError("GetActiveObject", MK_E_UNAVAILABLE);

    ComPtr<IDispatch> application;
    result = running->QueryInterface(IID_IDispatch, application.put_void());
    if (FAILED(result)) throw win32::ComError("QueryInterface", result);
    return win32::DispatchFromCom(application.get());
  }
};

}  // namespace

}  // namespace rectiq::cad

namespace rectiq::platform {

template <>
cad::RunningObjects& Seam<cad::RunningObjects>::Default() {
  static cad::ComRunningObjects objects;
  return objects;
}

}  // namespace rectiq::platform
