#include "cad/automation_error.h"

#include <cstdio>

namespace rectiq::cad {

namespace {

std::string Describe(const std::string& member, std::int32_t code, const std::string& text) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
  std::string message = member.empty() ? text : member + ": " + text;
  return message + " (" + hex + ")";
}

}  // namespace

AutomationError::AutomationError(std::string member, std::int32_t code, std::string text)
    : std::runtime_error(Describe(member, code, text)),
      member_(std::move(member)),
      code_(code),
      text_(std::move(text)) {}

}  // namespace rectiq::cad
