#pragma once
// An object of ours (a Dispatch) as a real IDispatch, so that COM can hand it to other apartments
// and processes: the mirror of ComDispatch.

#include <oaidl.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "cad/dispatch.h"
#include "platform/win32/com_ptr.h"

namespace rectiq::cad::win32 {

// Called after every call that reached the object (also a failed one).
using CallObserver = std::function<void()>;

// `object` behind IDispatch. Objects it returns are exposed the same way, with the same
// observer. Member names get their DISPIDs on first ask and are resolved when called, so a call
// to an unknown name reaches the object (which says DISP_E_UNKNOWNNAME) like any other.
platform::win32::ComPtr<IDispatch> ExposeDispatch(
    DispatchPtr object, std::shared_ptr<const CallObserver> observer = {});

// The HRESULT that Invoke answers with for a failure with `code`: unknown names and members,
// argument counts and a gone or refusing object as themselves; everything else as
// DISP_E_EXCEPTION with `code` and the failure's text in EXCEPINFO.
HRESULT InvokeResultFor(std::int32_t code);

}  // namespace rectiq::cad::win32
