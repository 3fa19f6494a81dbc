#pragma once
// The simulated drawing document: its window, its system variables, its drawing and its
// selection sets.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "simcad/drawing.h"
#include "simcad/object.h"
#include "simcad/selection.h"

namespace simcad {

class Document : public Object {
 public:
  explicit Document(std::shared_ptr<Context> context);

  // Each document's window has a handle of its own.
  std::int64_t WindowHandle() const { return windowHandle_; }
  void SetWindowHandle(std::int64_t handle) { windowHandle_ = handle; }

  // The system variables; SetVariable keeps a variable's type, and only known ones can be set.
  void DefineVariable(const std::string& name, Variant value);
  const Variant& Variable(const std::string& name) const;  // throws for an unknown one

  Drawing& GetDrawing() { return *drawing_; }
  const Drawing& GetDrawing() const { return *drawing_; }
  SelectionSets& GetSelectionSets() { return *selectionSets_; }

 private:
  std::int64_t windowHandle_;
  std::map<std::string, Variant, NoCaseLess> variables_;
  std::shared_ptr<Drawing> drawing_;
  std::shared_ptr<SelectionSets> selectionSets_;
};

}  // namespace simcad
