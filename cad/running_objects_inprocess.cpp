#include <algorithm>

#include "cad/automation_error.h"
#include "cad/running_objects.h"

namespace rectiq::cad {

DispatchPtr InProcessRunningObjects::GetActiveObject(const std::string& progId) {
  const auto found = entries_.find(progId);
  if (progId.empty() || found == entries_.end()) {
    throw AutomationError("CLSIDFromProgID", hresult::kInvalidClassString, "Invalid class string");
  }
  if (!found->second) {
    throw AutomationError("GetActiveObject", hresult::kOperationUnavailable,
                          "Operation unavailable");
  }
  return found->second;
}

void InProcessRunningObjects::RegisterProgID(const std::string& progId) {
  entries_.try_emplace(progId, nullptr);
}

void InProcessRunningObjects::Register(const std::string& progId, DispatchPtr object) {
  entries_[progId] = std::move(object);
}

void InProcessRunningObjects::Revoke(const std::string& progId) {
  const auto found = entries_.find(progId);
  if (found != entries_.end()) found->second.reset();
}

}  // namespace rectiq::cad
