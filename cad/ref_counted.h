#pragma once
// AddRef and Release for a reference-counted object of ours that implements `Interface` (the
// message filters): the count starts at one, the creator's reference, and the last Release
// deletes the object. Held by RefPtr.

#include <cstdint>

#include "platform/reference_count.h"

namespace rectiq::cad {

template <class Interface>
class RefCounted : public Interface {
 public:
  std::uint32_t AddRef() override { return count_.Increment(); }
  std::uint32_t Release() override {
    const std::uint32_t count = count_.Decrement();
    if (count == 0) delete this;
    return count;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

 private:
  platform::ReferenceCount count_;
};

}  // namespace rectiq::cad
