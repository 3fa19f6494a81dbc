/*
 * Converts a held value to other types, builds typed arrays, and compares and prints values. The
 * conversions switch on Type(), which turns the index of the alternative held in value_ into a
 * VarType. Booleans and integers meet in AsInt64, from which AsInt, AsInt16, AsDouble and AsString
 * take them, while doubles and strings pass through RoundToInt and ParseNumber on their way to an
 * integer. ChangeType picks the conversion for a target type, and Array runs it over its elements.
 * The conversions are const and throw VariantError on failure, so the source value stays as it
 * was.
 */
#include "cad/variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "cad/automation_error.h"
#include "platform/ascii_case.h"

namespace rectiq::cad {

namespace {

// Short tags for the error texts and for Describe; a number outside the enum ends up as "?".
const char* TypeName(VarType type) {
  switch (type) {
    case VarType::kEmpty:
      return "EMPTY";
    case VarType::kInt16:
      return "I2";
    case VarType::kInt32:
      return "I4";
    case VarType::kDouble:
      return "R8";
    case VarType::kString:
      return "BSTR";
    case VarType::kDispatch:
      return "DISPATCH";
    case VarType::kBool:
      return "BOOL";
    case VarType::kVariant:
      return "VARIANT";
    case VarType::kInt64:
      return "I8";
    case VarType::kArray:
      return "ARRAY";
  }
  return "?";
}

// Marked noreturn, so the default branches of the conversions can end in this call without a
// return value.
[[noreturn]] void Mismatch(VarType from, const char* to) {
  throw VariantError(hresult::kTypeMismatch,
                     std::string("Type mismatch: ") + TypeName(from) + " to " + to);
}

[[noreturn]] void Overflow(const char* to) {
  throw VariantError(hresult::kOverflow, std::string("Out of present range for ") + to);
}

// Round to nearest, halves to even, whatever the floating-point environment says.
double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  // Exactly halfway, the even neighbour wins: 2.5 has floor 2 and stays 2, 3.5 has floor 3 and
  // becomes 4, -2.5 has floor -3 and becomes -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <class Int>
Int RoundToInt(double value, const char* to) {
  // NaN would pass both range comparisons below and reach the cast, which is undefined for it.
  // Infinities are caught by the comparisons.
  if (std::isnan(value)) Overflow(to);
  // The range is tested after rounding, which decides the edges: for 16 bits 32767.5 becomes 32768
  // and overflows, while -32768.5 becomes -32768 and fits.
  const double rounded = RoundHalfEven(value);
  // The bounds are powers of two, exact as doubles: [-2^(n-1), 2^(n-1)).
  if (rounded < double(std::numeric_limits<Int>::min()) ||
      rounded >= -double(std::numeric_limits<Int>::min())) {
    Overflow(to);
  }
  return static_cast<Int>(rounded);
}

// The limits are compared in 64 bits, before the cast can drop any: 40000 passes as I4 and
// overflows as I2.
template <class Int>
Int NarrowInt(std::int64_t value, const char* to) {
  if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) {
    Overflow(to);
  }
  return static_cast<Int>(value);
}

// Strips spaces and tabs only; a line break stays and makes ParseNumber refuse the text.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) {
  return platform::SameAsciiIgnoringCase(a, b);
}

// A string read as a number the way the conversions read it: optional spaces, a decimal number
// with '.' (and an exponent), nothing after it.
double ParseNumber(const std::string& text, const char* to) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) Mismatch(VarType::kString, to);
  const char* begin = trimmed.c_str();
  const char* start = begin[0] == '+' ? begin + 1 : begin;
  double value = 0;
  // from_chars ignores the locale, so '.' is the decimal point everywhere. It stops at the first
  // character it cannot use, hence the test of `end` below: "12abc" reads as 12 and is then a
  // mismatch, whereas "1e999" is an overflow.
  const auto [end, error] = std::from_chars(start, begin + trimmed.size(), value);
  if (error == std::errc::result_out_of_range) Overflow(to);
  // from_chars also reads "inf" and "nan", which are no numbers to the automation conversions.
  if (error != std::errc() || end != begin + trimmed.size() || !std::isfinite(value)) {
    Mismatch(VarType::kString, to);
  }
  return value;
}

std::string FormatDouble(double value) {
  // Up to 15 significant digits, as the automation conversions write doubles.
  char buffer[32];
  // Fifteen digits hide binary noise: the sum 0.1 + 0.2 is written as 0.3, where ShortestDouble
  // gives 0.30000000000000004.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

// Writes the fewest digits that read back as the same double, so Describe keeps different values
// apart. to_chars adds no terminating zero, which is why the string is built from the pointer
// range.
std::string ShortestDouble(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

Variant Variant::Array(VarType elementType, std::vector<Variant> elements) {
  // Arrays nest only as elements of a kVariant array, since kArray itself is refused as an element
  // type.
  if (elementType == VarType::kEmpty || elementType == VarType::kArray) {
    throw VariantError(hresult::kTypeMismatch, std::string("No array of ") + TypeName(elementType));
  }
  // The first element that cannot be converted throws and no array is built. With kInt16 an
  // element of 2.5 is stored as 2; with kDispatch a Nothing element throws.
  for (Variant& element : elements) element = element.ChangeType(elementType);
  Variant result;
  result.value_ = std::move(elements);
  result.elementType_ = elementType;
  return result;
}

// Selects by target type and leaves the source type to the As... methods. Nothing converts to
// kEmpty or kArray: a value already of that kind is returned as it is, an array with whatever
// element type it has, and other values reach Mismatch.
Variant Variant::ChangeType(VarType type) const {
  switch (type) {
    case VarType::kVariant:
      return *this;
    case VarType::kEmpty:
      if (IsEmpty()) return *this;
      break;
    case VarType::kBool:
      return Variant(AsBool());
    case VarType::kInt16:
      return Variant(AsInt16());
    case VarType::kInt32:
      return Variant(AsInt());
    case VarType::kInt64:
      return Variant(AsInt64());
    case VarType::kDouble:
      return Variant(AsDouble());
    case VarType::kString:
      return Variant(AsString());
    case VarType::kDispatch:
      return Variant(AsDispatch());
    case VarType::kArray:
      if (IsArray()) return *this;
      break;
  }
  Mismatch(Type(), TypeName(type));
}

Variant Variant::Doubles(const std::vector<double>& values) {
  return Array(VarType::kDouble, std::vector<Variant>(values.begin(), values.end()));
}

Variant Variant::Int16s(const std::vector<std::int16_t>& values) {
  return Array(VarType::kInt16, std::vector<Variant>(values.begin(), values.end()));
}

Variant Variant::Point(double x, double y, double z) {
  return Doubles({x, y, z});
}

VarType Variant::Type() const {
  // Indexed by value_.index(), so the order must match the alternatives of Variant::Value; a type
  // added there needs its entry at the same place here. kVariant is absent because no value has it
  // as its own type.
  static constexpr VarType kTypes[] = {VarType::kEmpty,  VarType::kBool,     VarType::kInt16,
                                       VarType::kInt32,  VarType::kInt64,    VarType::kDouble,
                                       VarType::kString, VarType::kDispatch, VarType::kArray};
  return kTypes[value_.index()];
}

bool Variant::AsBool() const {
  switch (Type()) {
    case VarType::kEmpty:
      return false;
    case VarType::kBool:
      return std::get<bool>(value_);
    case VarType::kInt16:
      return std::get<std::int16_t>(value_) != 0;
    case VarType::kInt32:
      return std::get<std::int32_t>(value_) != 0;
    case VarType::kInt64:
      return std::get<std::int64_t>(value_) != 0;
    case VarType::kDouble:
      return std::get<double>(value_) != 0;
    case VarType::kString: {
      // The words are tried before the number: " TRUE " and "2" give true, "0.0" gives false, and
      // blank or other text throws in ParseNumber.
      const std::string trimmed = Trim(std::get<std::string>(value_));
      if (EqualsNoCase(trimmed, "True")) return true;
      if (EqualsNoCase(trimmed, "False")) return false;
      return ParseNumber(trimmed, "BOOL") != 0;
    }
    default:
      Mismatch(Type(), "BOOL");
  }
}

std::int64_t Variant::AsInt64() const {
  switch (Type()) {
    case VarType::kEmpty:
      return 0;
    case VarType::kBool:
      // AsInt, AsInt16 and AsDouble get their -1 for true from here.
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::kInt16:
      return std::get<std::int16_t>(value_);
    case VarType::kInt32:
      return std::get<std::int32_t>(value_);
    case VarType::kInt64:
      return std::get<std::int64_t>(value_);
    case VarType::kDouble:
      return RoundToInt<std::int64_t>(std::get<double>(value_), "I8");
    case VarType::kString:
      return RoundToInt<std::int64_t>(ParseNumber(std::get<std::string>(value_), "I8"), "I8");
    default:
      Mismatch(Type(), "I8");
  }
}

std::int32_t Variant::AsInt() const {
  // Doubles and strings are rounded straight to 32 bits, so that their overflow error names I4 and
  // not the I8 of AsInt64.
  if (Type() == VarType::kDouble) return RoundToInt<std::int32_t>(std::get<double>(value_), "I4");
  if (Type() == VarType::kString) {
    return RoundToInt<std::int32_t>(ParseNumber(std::get<std::string>(value_), "I4"), "I4");
  }
  return NarrowInt<std::int32_t>(AsInt64(), "I4");
}

std::int16_t Variant::AsInt16() const {
  // The same split as in AsInt with the 16-bit range: the string "40000" and the integer 40000
  // both overflow.
  if (Type() == VarType::kDouble) return RoundToInt<std::int16_t>(std::get<double>(value_), "I2");
  if (Type() == VarType::kString) {
    return RoundToInt<std::int16_t>(ParseNumber(std::get<std::string>(value_), "I2"), "I2");
  }
  return NarrowInt<std::int16_t>(AsInt64(), "I2");
}

double Variant::AsDouble() const {
  switch (Type()) {
    case VarType::kDouble:
      return std::get<double>(value_);
    case VarType::kString:
      return ParseNumber(std::get<std::string>(value_), "R8");
    case VarType::kEmpty:
    case VarType::kBool:
    case VarType::kInt16:
    case VarType::kInt32:
    case VarType::kInt64:
      // Integers beyond 2^53 in size may lose their last digits here.
      return double(AsInt64());
    default:
      Mismatch(Type(), "R8");
  }
}

std::string Variant::AsString() const {
  switch (Type()) {
    case VarType::kEmpty:
      return "";
    case VarType::kBool:
      return std::get<bool>(value_) ? "True" : "False";
    case VarType::kInt16:
    case VarType::kInt32:
    case VarType::kInt64:
      return std::to_string(AsInt64());
    case VarType::kDouble:
      return FormatDouble(std::get<double>(value_));
    case VarType::kString:
      return std::get<std::string>(value_);
    default:
      Mismatch(Type(), "BSTR");
  }
}

DispatchPtr Variant::AsDispatch() const {
  if (Type() == VarType::kDispatch) {
    // The dispatch type alone is not enough: a null pointer stands for Nothing and throws here,
    // while ObjectOrNothing returns it as null.
    if (const DispatchPtr& object = std::get<DispatchPtr>(value_)) return object;
    throw VariantError(hresult::kTypeMismatch, "Object is Nothing");
  }
  Mismatch(Type(), "DISPATCH");
}

DispatchPtr Variant::ObjectOrNothing() const {
  return Type() == VarType::kDispatch ? std::get<DispatchPtr>(value_) : nullptr;
}

// The reference points into this Variant, so it must not be used after the Variant is destroyed or
// assigned to.
const std::vector<Variant>& Variant::Elements() const {
  if (!IsArray()) Mismatch(Type(), "ARRAY");
  return std::get<std::vector<Variant>>(value_);
}

std::vector<double> Variant::AsDoubles() const {
  std::vector<double> values;
  for (const Variant& element : Elements()) values.push_back(element.AsDouble());
  return values;
}

std::string Variant::Describe() const {
  switch (Type()) {
    case VarType::kEmpty:
      return "EMPTY";
    case VarType::kBool:
      return std::string("BOOL(") + (std::get<bool>(value_) ? "True" : "False") + ")";
    case VarType::kInt16:
    case VarType::kInt32:
    case VarType::kInt64:
      return std::string(TypeName(Type())) + "(" + std::to_string(AsInt64()) + ")";
    case VarType::kDouble:
      return "R8(" + ShortestDouble(std::get<double>(value_)) + ")";
    case VarType::kString:
      return "BSTR(\"" + std::get<std::string>(value_) + "\")";
    case VarType::kDispatch:
      return std::get<DispatchPtr>(value_) ? "DISPATCH" : "DISPATCH(Nothing)";
    case VarType::kArray: {
      std::string text = std::string(TypeName(elementType_)) + "[](";
      const auto& elements = std::get<std::vector<Variant>>(value_);
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i) text += ", ";
        // Elements of a typed array show their values only; a variant array shows the types too.
        const std::string described = elements[i].Describe();
        if (elementType_ == VarType::kVariant) {
          text += described;
        } else {
          // Cuts the type tag and the closing parenthesis: "R8(0.5)" has 7 characters with '(' at
          // 2, so 3 characters from position 3 are kept, "0.5". A live object reads "DISPATCH"
          // without parentheses and is kept whole.
          const auto open = described.find('(');
          text += open == std::string::npos
                      ? described
                      : described.substr(open + 1, described.size() - open - 2);
        }
      }
      return text + ")";
    }
    default:
      return "?";
  }
}

// No coercion takes place: I4(1) differs from R8(1), and an empty R8 array from an empty I2 array.
// Objects are equal only if they are the same pointer.
bool operator==(const Variant& a, const Variant& b) {
  return a.elementType_ == b.elementType_ && a.value_ == b.value_;
}

}  // namespace rectiq::cad
