#pragma once
// A process-wide seam: the real implementation by default, a test double while a
// ScopedOverride lives. The tool runs on one thread, so no locking.

namespace rectiq::platform {

template <class Interface>
class Seam {
 public:
  static Interface& Current() { return override_ ? *override_ : Default(); }

  // Installs `replacement` for the lifetime of this object, then restores what was there.
  class ScopedOverride {
   public:
    explicit ScopedOverride(Interface& replacement) : previous_(override_) {
      override_ = &replacement;
    }
    ~ScopedOverride() { override_ = previous_; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

   private:
    Interface* previous_;
  };

 private:
  static Interface& Default();  // defined once per interface, next to its real implementation
  static inline Interface* override_ = nullptr;
};

}  // namespace rectiq::platform
