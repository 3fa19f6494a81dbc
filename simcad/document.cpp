#include "simcad/document.h"

namespace simcad {

Document::Document(std::shared_ptr<Context> context) : Object(std::move(context), "Document") {
  variables_["FILEDIA"] = Variant(std::int16_t{1});
  variables_["CMDECHO"] = Variant(std::int16_t{1});

  DefineGet("HWND", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(windowHandle_);
  });
  DefineMethod("GetVariable", [this](Args args) {
    ExpectArgs(args, 1);
    return Variable(args[0].Value().AsString());
  });
  DefineMethod("SetVariable", [this](Args args) {
    ExpectArgs(args, 2);
    const std::string name = args[0].Value().AsString();
    const auto found = variables_.find(name);
    if (found == variables_.end()) InvalidArgument("Error setting system variable " + name);
    // The variable keeps its type; a value of another type is coerced (or refused).
    found->second = args[1].Value().ChangeType(found->second.Type());
    return Variant();
  });
}

void Document::DefineVariable(const std::string& name, Variant value) {
  variables_[name] = std::move(value);
}

const Variant& Document::Variable(const std::string& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) InvalidArgument("Error getting system variable " + name);
  return found->second;
}

}  // namespace simcad
