#pragma once
// The calling thread in a single-threaded COM apartment for an object's lifetime.

#include <objbase.h>

namespace rectiq::platform::win32 {

// Joins the thread to a single-threaded apartment and leaves it again when destroyed, but only
// what it joined: a thread already in one (S_FALSE) is balanced too, a thread in the
// multithreaded apartment (RPC_E_CHANGED_MODE) is left as it is. The caller decides what a
// failure means to it.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // What CoInitializeEx answered.
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace rectiq::platform::win32
