#pragma once
// Window handles as the portable layers carry them (a 64-bit integer) and as Win32 takes them.

#include <windows.h>

#include <cstdint>

#include "platform/window_handle.h"

namespace rectiq::platform::win32 {

inline HWND WindowFromHandleValue(std::int64_t value) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(SignificantWindowHandle(value)));
}

inline std::int64_t HandleValueOf(HWND window) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window));
}

}  // namespace rectiq::platform::win32
