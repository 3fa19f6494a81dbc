#pragma once
// Failed HRESULTs as the cad layer's AutomationError.

#include <windows.h>

#include <string>

#include "cad/automation_error.h"

namespace rectiq::cad::win32 {

// The system's message for `code`, or a known name for the automation codes the system has no
// text for; never empty.
std::string ErrorText(HRESULT code);

// `member` failed with `code`; `text` ("" for the system's) says why.
AutomationError ComError(const std::string& member, HRESULT code, std::string text = "");

}  // namespace rectiq::cad::win32
