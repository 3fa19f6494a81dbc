#pragma once
// Late binding: an automation object is called by member name, as IDispatch::Invoke does. A
// Windows adapter implements this over IDispatch; simcad implements it in-process.

#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "cad/variant.h"

namespace rectiq::cad {

enum class CallKind { kGet, kPut, kMethod };

class Argument;

// What an argument can be made of: anything a Variant is made of.
template <class T>
concept VariantSource =
    std::is_constructible_v<Variant, T&&> && !std::is_same_v<std::remove_cvref_t<T>, Argument>;

// One argument of a call: a value, or a reference to the caller's variable that the callee may
// write (VT_BYREF|VT_VARIANT).
class Argument {
 public:
  template <VariantSource T>
  Argument(T&& value) : value_(std::forward<T>(value)) {}

  static Argument ByRef(Variant& target) { return Argument(RefTag{}, target); }

  bool IsByRef() const { return target_ != nullptr; }
  const Variant& Value() const { return target_ ? *target_ : value_; }
  // Where the callee writes; for a by-value argument a copy that the caller never sees.
  Variant& Target() { return target_ ? *target_ : value_; }

 private:
  struct RefTag {};
  Argument(RefTag, Variant& target) : target_(&target) {}

  Variant value_;
  Variant* target_ = nullptr;
};

class Dispatch {
 public:
  virtual ~Dispatch() = default;

  // Calls `member`; arguments in the order of the member's declaration. A property put passes
  // the new value as the last argument. Throws AutomationError.
  virtual Variant Invoke(const std::string& member, CallKind kind, std::span<Argument> args) = 0;

  Variant Get(const std::string& member, std::vector<Argument> args = {}) {
    return Invoke(member, CallKind::kGet, args);
  }
  void Put(const std::string& member, Variant value) {
    Argument argument(std::move(value));
    Invoke(member, CallKind::kPut, std::span<Argument>(&argument, 1));
  }
  Variant Call(const std::string& member, std::vector<Argument> args = {}) {
    return Invoke(member, CallKind::kMethod, args);
  }
};

}  // namespace rectiq::cad
