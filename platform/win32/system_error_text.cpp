#include "platform/win32/system_error_text.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "platform/win32/local_memory.h"
#include "platform/win32/wide_text.h"

namespace rectiq::platform::win32 {

namespace {

// The system's message in the user's language; "" when there is none. The messages end in a
// full stop and a line break, which would sit badly inside our own sentences.
std::string SystemMessage(DWORD code) {
  UniqueLocalMemory<wchar_t*> buffer;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  if (length == 0 || !buffer) return "";
  std::wstring_view text(buffer.get(), length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.' || text.back() == L'\u3002')) {
    text.remove_suffix(1);
  }
  return Utf8FromWide(text);
}

}  // namespace

std::string HresultHex(std::int32_t hresult) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(std::uint32_t(hresult)));
  return text;
}

std::string HresultText(std::int32_t hresult) {
  const std::string message = SystemMessage(DWORD(hresult));
  const std::string number = "HRESULT " + HresultHex(hresult);
  return message.empty() ? number : message + " (" + number + ")";
}

std::string LastErrorText(std::uint32_t error) {
  const std::string message = SystemMessage(error);
  const std::string number = "error " + std::to_string(error);
  return message.empty() ? number : message + " (" + number + ")";
}

}  // namespace rectiq::platform::win32
