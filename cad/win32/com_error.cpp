/*
 * Turns a failed HRESULT into readable text and into an AutomationError. ErrorText asks the system
 * first, then the KnownText table, and at last writes the code in hexadecimal; ComError uses it
 * when the caller has no text of its own.
 */
#include "cad/win32/com_error.h"

#include <cstdio>

#include "platform/text_encoding.h"

namespace rectiq::cad::win32 {

namespace {

// Wine's system table lacks most of the automation codes; these are the texts Windows gives.
const char* KnownText(HRESULT code) {
  switch (code) {
    case DISP_E_UNKNOWNNAME:
      return "Unknown name.";
    case DISP_E_MEMBERNOTFOUND:
      return "Member not found.";
    case DISP_E_TYPEMISMATCH:
      return "Type mismatch.";
    case DISP_E_OVERFLOW:
      return "Out of present range.";
    case DISP_E_BADPARAMCOUNT:
      return "Invalid number of parameters.";
    case DISP_E_PARAMNOTFOUND:
      return "Parameter not found.";
    case DISP_E_EXCEPTION:
      return "Exception occurred.";
    case DISP_E_NONAMEDARGS:
      return "Does not support named arguments.";
    case RPC_E_CALL_REJECTED:
      return "Call was rejected by callee.";
    case RPC_E_DISCONNECTED:
      return "The object invoked has disconnected from its clients.";
    case MK_E_UNAVAILABLE:
      return "Operation unavailable";
    case CO_E_CLASSSTRING:
      return "Invalid class string";
    default:
      // Null tells ErrorText to go on to the hexadecimal form.
      return nullptr;
  }
}

}  // namespace

std::string ErrorText(HRESULT code) {
  wchar_t buffer[512];
  // Inserts are ignored because no arguments are passed for them. On failure the length is 0,
  // which leaves `text` empty and leads on to the table.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     DWORD(code), 0, buffer, DWORD(std::size(buffer)), nullptr);
  std::u16string text(reinterpret_cast<const char16_t*>(buffer), length);
  // System messages usually end in a line break, which would split the error text.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) {
    text.pop_back();
  }
  if (!text.empty()) return platform::Utf8FromUtf16(text);
  if (const char* known = KnownText(code)) return known;
  char hex[32];
  // Gives eight digits, for example "Error 0x80004005".
  std::snprintf(hex, sizeof hex, "Error 0x%08lX", static_cast<unsigned long>(code));
  return hex;
}

AutomationError ComError(const std::string& member, HRESULT code, std::string text) {
  if (text.empty()) text = ErrorText(code);
  return AutomationError(member, std::int32_t(code), std::move(text));
}

}  // namespace rectiq::cad::win32
