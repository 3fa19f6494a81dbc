#pragma once
// One owner for every system resource: a handle, a COM pointer, a VARIANT. Traits say what the
// empty value is, whether a value holds something, and how it is given back; the owner is moved,
// never copied, and put() gives back what it holds before handing out its address, so a call
// that fills an out-parameter never leaks what was there before.

#include <type_traits>
#include <utility>

namespace rectiq::platform::win32 {

// Traits: `static T Invalid()`, `static bool IsValid(const T&)`, `static void Close(T&)`.
template <class T, class Traits>
class UniqueHandle {
 public:
  UniqueHandle() : value_(Traits::Invalid()) {}
  // Takes over `value`, which the caller owned.
  explicit UniqueHandle(T value) : value_(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  const T& get() const { return value_; }
  T& get() { return value_; }
  explicit operator bool() const { return Traits::IsValid(value_); }
  auto operator->() const requires std::is_pointer_v<T> { return value_; }

  // Gives back what is held, then hands out the place for a callee that stores a new value.
  T* put() {
    reset();
    return &value_;
  }
  void reset(T value = Traits::Invalid()) {
    T old = std::exchange(value_, value);
    if (Traits::IsValid(old)) Traits::Close(old);
  }
  // Gives up ownership without giving anything back.
  T release() { return std::exchange(value_, Traits::Invalid()); }

 private:
  T value_;
};

}  // namespace rectiq::platform::win32
