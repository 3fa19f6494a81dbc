#pragma once
// The simulated drawing document: its window, its system variables, its drawing and its
// selection sets.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/raster.h"
#include "simcad/command_line.h"
#include "simcad/drawing.h"
#include "simcad/object.h"
#include "simcad/selection.h"
#include "simcad/view.h"
#include "simcad/view_renderer.h"

namespace simcad {

// The name of a drawing not yet saved.
inline constexpr const char* kUnsavedDrawingName = "Drawing1.dwg";

class Document : public Object {
 public:
  explicit Document(std::shared_ptr<Context> context);

  // Each document's window has a handle of its own.
  std::int64_t WindowHandle() const { return windowHandle_; }
  void SetWindowHandle(std::int64_t handle) { windowHandle_ = handle; }

  // Where the drawing is saved: its folder (Path, without a trailing separator; empty until the
  // drawing is saved) and its file name (Name). FullName joins them, empty when Path is.
  const std::string& Folder() const { return folder_; }
  const std::string& Name() const { return name_; }
  void SetSavedAs(std::string folder, std::string name);

  // The system variables; SetVariable keeps a variable's type, and only known ones can be set.
  // The view's variables ("VIEWCTR", "VIEWSIZE", "SCREENSIZE") follow the view and are read-only
  // to SetVariable. DefineVariable sets any variable to any value, also a view variable to one
  // that no view has (a broken answer for a test); the view takes it back at its next change.
  void DefineVariable(const std::string& name, Variant value);
  const Variant& Variable(const std::string& name) const;  // throws for an unknown one

  const View& GetView() const { return view_; }
  // Throws std::invalid_argument for a view without size or window (see CheckView).
  void SetView(const View& view);
  // Zooms the view to the box with corners `a` and `b` (ZoomWindow and "ZOOM W"). Throws
  // std::invalid_argument for a box without extent.
  void ZoomWindow(const Point& a, const Point& b);
  // The drawing window's pixels: the view rendered at the window's size.
  rectiq::engine::Raster RenderView() { return renderer_.Render(view_, *drawing_); }
  ViewRenderer& Renderer() { return renderer_; }

  // What SendCommand types into.
  CommandLine& GetCommandLine() { return *commandLine_; }
  BusyScript& Busy() { return GetContext().busy; }

  Drawing& GetDrawing() { return *drawing_; }
  const Drawing& GetDrawing() const { return *drawing_; }
  SelectionSets& GetSelectionSets() { return *selectionSets_; }

 private:
  std::int64_t windowHandle_;
  std::string folder_;
  std::string name_ = kUnsavedDrawingName;
  std::map<std::string, Variant, NoCaseLess> variables_;
  std::set<std::string, NoCaseLess> readOnly_;
  View view_;
  ViewRenderer renderer_;
  std::shared_ptr<Drawing> drawing_;
  std::shared_ptr<SelectionSets> selectionSets_;
  std::shared_ptr<CommandLine> commandLine_;
};

}  // namespace simcad
