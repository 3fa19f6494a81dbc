#pragma once
// The values of late-bound calls, shaped like OLE Automation's VARIANT so that a Windows adapter
// converts them one to one: the type numbers are VARTYPE's, arrays are one-dimensional
// SAFEARRAYs (lower bound 0) of one element type, strings are UTF-8 here and UTF-16 there.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rectiq::cad {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

enum class VarType : std::uint16_t {
  kEmpty = 0,      // VT_EMPTY
  kInt16 = 2,      // VT_I2
  kInt32 = 3,      // VT_I4
  kDouble = 5,     // VT_R8
  kString = 8,     // VT_BSTR
  kDispatch = 9,   // VT_DISPATCH
  kBool = 11,      // VT_BOOL
  kVariant = 12,   // VT_VARIANT: only as the element type of an array
  kInt64 = 20,     // VT_I8
  kArray = 0x2000  // VT_ARRAY, with ElementType()
};

class Variant {
 public:
  Variant() = default;
  Variant(bool value) : value_(value) {}
  Variant(std::int16_t value) : value_(value) {}
  Variant(std::int32_t value) : value_(value) {}
  Variant(std::int64_t value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(const char* value) : value_(std::string(value)) {}
  Variant(DispatchPtr value) : value_(std::move(value)) {}
  Variant(const void*) = delete;  // no pointer becomes a boolean by accident

  // An array whose elements are coerced to `elementType` (kVariant keeps them as they are).
  static Variant Array(VarType elementType, std::vector<Variant> elements);
  static Variant Doubles(const std::vector<double>& values);
  static Variant Int16s(const std::vector<std::int16_t>& values);
  static Variant Point(double x, double y, double z);

  VarType Type() const;
  VarType ElementType() const { return Type() == VarType::kArray ? elementType_ : VarType::kEmpty; }
  bool IsEmpty() const { return Type() == VarType::kEmpty; }
  bool IsArray() const { return Type() == VarType::kArray; }

  // Coercions as VariantChangeType does them; a value that cannot be coerced throws VariantError.
  // Numbers round to the nearest integer, halves to even; true is -1; strings are read as
  // numbers with '.' or as "True"/"False".
  bool AsBool() const;
  std::int16_t AsInt16() const;
  std::int32_t AsInt() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  std::string AsString() const;
  DispatchPtr AsDispatch() const;       // never null
  DispatchPtr ObjectOrNothing() const;  // null for Nothing and for any value that is no object
  const std::vector<Variant>& Elements() const;
  std::vector<double> AsDoubles() const;  // every element as a double
  // This value as `type` (a scalar type; kVariant leaves it as it is).
  Variant ChangeType(VarType type) const;

  // Type and value as text, e.g. I4(3), R8(0.5), BSTR("x"), R8[](1, 2, 0); for journals.
  std::string Describe() const;

  friend bool operator==(const Variant& a, const Variant& b);

 private:
  using Value = std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, double,
                             std::string, DispatchPtr, std::vector<Variant>>;
  Value value_;
  VarType elementType_ = VarType::kEmpty;
};

}  // namespace rectiq::cad
