#pragma once
// The simulated drawing document: its window, its system variables, its drawing and its
// selection sets.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/raster.h"
#include "simcad/command_line.h"
#include "simcad/drawing.h"
#include "simcad/object.h"
#include "simcad/selection.h"
#include "simcad/view.h"
#include "simcad/view_frame.h"
#include "simcad/view_objects.h"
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
  // The view's variables ("VIEWCTR" in the current UCS, "VIEWSIZE", "SCREENSIZE", "VIEWTWIST"),
  // the UCS's ("UCSORG", "UCSXDIR", "UCSYDIR", "WORLDUCS") and the window's ("TILEMODE",
  // "CVPORT") follow what they describe and are read-only to SetVariable. DefineVariable sets any
  // variable to any value, also a view variable to one that no view has (a broken answer for a
  // test); the view takes it back at its next change.
  void DefineVariable(const std::string& name, Variant value);
  const Variant& Variable(const std::string& name) const;  // throws for an unknown one

  // The current viewport's view: its screen size is SCREENSIZE.
  const View& GetView() const { return view_; }
  // Throws std::invalid_argument for a view without size or window (see CheckView). With
  // viewports, the view is the current one's and its screen size is that viewport's.
  void SetView(const View& view);

  const Ucs& GetUcs() const { return ucs_; }
  void SetUcs(const Ucs& ucs);

  // Splits the drawing window, whose client area is the current view's screen size when there
  // are no viewports yet, into `layout`'s viewports. The current viewport's view keeps its centre
  // and scale and takes the viewport's size; the others show the same. Throws
  // std::invalid_argument (see CheckWindowLayout).
  void SetWindowLayout(const WindowLayout& layout);
  const WindowLayout& GetWindowLayout() const { return windowLayout_; }
  // The drawing window's client area, in the window's own pixels.
  int ClientWidth() const {
    return windowLayout_.viewports.empty() ? view_.screenWidth : clientWidth_;
  }
  int ClientHeight() const {
    return windowLayout_.viewports.empty() ? view_.screenHeight : clientHeight_;
  }
  // Where the current viewport lies in the client area.
  rectiq::platform::PixelRect CurrentViewportPixels() const;

  const Display& GetDisplay() const { return display_; }
  void SetDisplay(const Display& display) { display_ = display; }
  // Zooms the view to the box with corners `a` and `b` (ZoomWindow and "ZOOM W"). Throws
  // std::invalid_argument for a box without extent.
  void ZoomWindow(const Point& a, const Point& b);
  // The drawing window's pixels as the view is drawn: the client area with each viewport's view,
  // twisted as VIEWTWIST says.
  rectiq::engine::Raster RenderView();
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
  void UpdateViewVariables();

  View view_;
  Ucs ucs_;
  WindowLayout windowLayout_;
  std::vector<View> viewportViews_;  // with viewports: each one's view (the current one's unused)
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  Display display_;
  ViewRenderer renderer_;
  std::shared_ptr<Drawing> drawing_;
  std::shared_ptr<SelectionSets> selectionSets_;
  std::shared_ptr<CommandLine> commandLine_;
  std::shared_ptr<Utility> utility_;
  std::shared_ptr<Viewport> activeViewport_;
};

}  // namespace simcad
