#pragma once
// Texts for the failures that Windows reports as numbers: HRESULTs and GetLastError codes.

#include <cstdint>
#include <string>

namespace rectiq::platform::win32 {

// "0x80070002": eight upper-case hex digits, as the documentation and search engines show them.
std::string HresultHex(std::int32_t hresult);

// The system's text for `hresult` (FormatMessageW, no trailing line break or full stop)
// followed by its number in hex, e.g. "The system cannot find the file specified
// (HRESULT 0x80070002)". Just the number when the system has no text for it.
std::string HresultText(std::int32_t hresult);

// The same for a GetLastError code, e.g. "Access is denied (error 5)".
std::string LastErrorText(std::uint32_t error);

}  // namespace rectiq::platform::win32
