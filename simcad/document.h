#pragma once
// The simulated drawing document: its window and its system variables.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "simcad/object.h"

namespace simcad {

class Document : public Object {
 public:
  explicit Document(std::shared_ptr<Context> context);

  std::int64_t WindowHandle() const { return windowHandle_; }
  void SetWindowHandle(std::int64_t handle) { windowHandle_ = handle; }

  // The system variables; SetVariable keeps a variable's type, and only known ones can be set.
  void DefineVariable(const std::string& name, Variant value);
  const Variant& Variable(const std::string& name) const;  // throws for an unknown one

 private:
  std::int64_t windowHandle_ = 0x30B4E;
  std::map<std::string, Variant, NoCaseLess> variables_;
};

}  // namespace simcad
