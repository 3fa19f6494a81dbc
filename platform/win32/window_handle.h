#pragma once
// Window handles as the portable layers carry them (a 64-bit integer) and as Win32 takes them.

#include <windows.h>

#include <cstdint>

namespace rectiq::platform::win32 {

// Only the low 32 bits of a window handle are significant, also in 64-bit Windows, and a handle
// that went through 32 bits is restored by sign extension. A CAD application may report its
// window as a 32-bit integer (negative when the top bit is set) or as a 64-bit one; both name the
// same window here.
inline HWND WindowFromHandleValue(std::int64_t value) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}

inline std::int64_t HandleValueOf(HWND window) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window));
}

}  // namespace rectiq::platform::win32
