#pragma once
// A flag raised for a scope: whatever the scope's calls throw, the flag is lowered again (to
// the value it had, so that scopes may nest).

namespace rectiq::platform {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = before_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace rectiq::platform
