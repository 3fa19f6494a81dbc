#pragma once
// Owners of kernel objects, registry keys and windows. What "no handle" is differs by API:
// CreateProcess, OpenProcess and CreateEvent give NULL, CreateFile gives INVALID_HANDLE_VALUE
// (which is also the current process's pseudo-handle); each owner says which it takes.

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace rectiq::platform::win32 {

// Processes, threads, events: anything CloseHandle frees and NULL means none of.
struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE value) { return value != nullptr; }
  static void Close(HANDLE value) { CloseHandle(value); }
};
using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleTraits>;

// RegCreateKeyEx's and RegOpenKeyEx's keys.
struct RegistryKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY value) { return value != nullptr; }
  static void Close(HKEY value) { RegCloseKey(value); }
};
using UniqueRegistryKey = UniqueHandle<HKEY, RegistryKeyTraits>;

// A window of ours, destroyed when its owner goes. Only for the thread that created it.
struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static bool IsValid(HWND value) { return value != nullptr; }
  static void Close(HWND value) { DestroyWindow(value); }
};
using UniqueWindow = UniqueHandle<HWND, WindowTraits>;

}  // namespace rectiq::platform::win32
