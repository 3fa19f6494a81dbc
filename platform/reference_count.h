#pragma once
// The reference count of an object shared between threads (COM may call from another one): it
// starts at one, the creator's reference, and changes atomically.

#include <atomic>
#include <cstdint>

namespace rectiq::platform {

class ReferenceCount {
 public:
  ReferenceCount() = default;
  ReferenceCount(const ReferenceCount&) = delete;
  ReferenceCount& operator=(const ReferenceCount&) = delete;

  // The count after the change.
  std::uint32_t Increment() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The count after the change; at zero the caller frees the object. The release and acquire
  // order every thread's use of the object before that.
  std::uint32_t Decrement() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<std::uint32_t> count_{1};
};

}  // namespace rectiq::platform
