#pragma once
// Owner of memory that a system call allocated for us with LocalAlloc (FormatMessageW,
// CommandLineToArgvW).

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace rectiq::platform::win32 {

template <class Pointer>
struct LocalMemoryTraits {
  static Pointer Invalid() { return nullptr; }
  static bool IsValid(Pointer value) { return value != nullptr; }
  static void Close(Pointer value) { LocalFree(value); }
};
template <class Pointer>
using UniqueLocalMemory = UniqueHandle<Pointer, LocalMemoryTraits<Pointer>>;

}  // namespace rectiq::platform::win32
