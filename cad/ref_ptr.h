#pragma once
// An owning reference to a reference-counted object (AddRef/Release), in the manner of a COM
// smart pointer: copying takes a reference, destruction releases it.

#include <utility>

namespace rectiq::cad {

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes over a reference the caller already holds.
  static RefPtr Adopt(T* object) {
    RefPtr result;
    result.object_ = object;
    return result;
  }
  // Takes a new reference of its own.
  static RefPtr Share(T* object) {
    if (object) object->AddRef();
    return Adopt(object);
  }

  RefPtr(const RefPtr& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~RefPtr() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Releases what is held, then hands out the slot for a callee that stores a new reference.
  T** put() {
    reset();
    return &object_;
  }
  // Gives up ownership without releasing.
  T* detach() { return std::exchange(object_, nullptr); }
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }

 private:
  T* object_ = nullptr;
};

}  // namespace rectiq::cad
