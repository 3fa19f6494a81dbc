#pragma once
// The one failure of the CAD conversation: a late-bound call that did not succeed.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rectiq::cad {

// HRESULT values the conversation meets, as signed 32-bit numbers like COM's.
namespace hresult {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kInvalidArg = std::int32_t(0x80070057);      // E_INVALIDARG
inline constexpr std::int32_t kFail = std::int32_t(0x80004005);            // E_FAIL
inline constexpr std::int32_t kMemberNotFound = std::int32_t(0x80020003);  // DISP_E_MEMBERNOTFOUND
inline constexpr std::int32_t kTypeMismatch = std::int32_t(0x80020005);    // DISP_E_TYPEMISMATCH
inline constexpr std::int32_t kUnknownName = std::int32_t(0x80020006);     // DISP_E_UNKNOWNNAME
inline constexpr std::int32_t kException = std::int32_t(0x80020009);       // DISP_E_EXCEPTION
inline constexpr std::int32_t kOverflow = std::int32_t(0x8002000A);        // DISP_E_OVERFLOW
inline constexpr std::int32_t kBadParamCount = std::int32_t(0x8002000E);   // DISP_E_BADPARAMCOUNT
inline constexpr std::int32_t kCallRejected = std::int32_t(0x80010001);    // RPC_E_CALL_REJECTED
inline constexpr std::int32_t kDisconnected = std::int32_t(0x80010108);    // RPC_E_DISCONNECTED
inline constexpr std::int32_t kOperationUnavailable = std::int32_t(0x800401E3);  // MK_E_UNAVAILABLE
inline constexpr std::int32_t kInvalidClassString = std::int32_t(0x800401F3);    // CO_E_CLASSSTRING
inline constexpr std::int32_t kClassNotRegistered =
    std::int32_t(0x80040154);                                           // REGDB_E_CLASSNOTREG
inline constexpr std::int32_t kNoInterface = std::int32_t(0x80004002);  // E_NOINTERFACE
}  // namespace hresult

class AutomationError : public std::runtime_error {
 public:
  AutomationError(std::string member, std::int32_t code, std::string text);

  const std::string& Member() const { return member_; }  // "" when no member was involved
  std::int32_t Code() const { return code_; }
  const std::string& Text() const { return text_; }

 private:
  std::string member_;
  std::int32_t code_;
  std::string text_;
};

// A value that cannot be coerced to the type asked for (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW).
class VariantError : public AutomationError {
 public:
  VariantError(std::int32_t code, std::string text) : AutomationError("", code, std::move(text)) {}
};

}  // namespace rectiq::cad
