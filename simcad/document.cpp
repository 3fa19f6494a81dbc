/*
 * Keeps the view, UCS and window split of one drawing document and publishes them as system
 * variables. The constructor wires the drawing, selection sets and command line together and
 * registers the members that automation calls reach by name. SetView, SetUcs and SetWindowLayout
 * store their new state and then call UpdateViewVariables, so GetVariable reads values already
 * worked out. RenderView goes the other way and draws from the stored views, using view_ for the
 * current viewport and viewportViews_ for the others.
 */
#include "simcad/document.h"

#include <cmath>
#include <stdexcept>

namespace simcad {

namespace {

// Fake window handles, distinct for every document of the process so that a screen can tell
// the drawing windows apart.
std::int64_t NextWindowHandle() {
  // Handles step by 0x10: the first document gets 0x30B4E, the second 0x30B5E.
  static std::int64_t next = 0x30B4E;
  const std::int64_t handle = next;
  next += 0x10;
  return handle;
}

}  // namespace

// Members are built in the header's declaration order, so drawing_ must stay declared before
// selectionSets_, which takes it. The utility and viewport callbacks read ucs_ and windowLayout_
// when called, so they follow later changes.
Document::Document(std::shared_ptr<Context> context)
    : Object(context, "Document"),
      windowHandle_(NextWindowHandle()),
      drawing_(std::make_shared<Drawing>(context)),
      selectionSets_(std::make_shared<SelectionSets>(context, drawing_)),
      commandLine_(std::make_shared<CommandLine>(*this, context)),
      utility_(std::make_shared<Utility>(context, [this] { return ucs_; })),
      activeViewport_(std::make_shared<Viewport>(context, [this] {
        return windowLayout_.viewports.empty()
                   ? ViewportCorners{}
                   : windowLayout_.viewports[std::size_t(windowLayout_.current)];
      })) {
  // The state objects may outlive the document; they reach its command line only while it lives.
  context->resumeWhenIdle = [commands = std::weak_ptr<CommandLine>(commandLine_)] {
    // Once the document has released its command line, lock() gives null and the callback answers
    // false.
    const auto commandLine = commands.lock();
    return commandLine && commandLine->Resume();
  };
  // The type given here lasts: SetVariable converts later values to a 16-bit integer. At 1,
  // FILEDIA makes BMPOUT stop at its dialog.
  variables_["FILEDIA"] = Variant(std::int16_t{1});
  variables_["CMDECHO"] = Variant(std::int16_t{1});
  readOnly_ = {"VIEWCTR", "VIEWSIZE", "SCREENSIZE", "VIEWTWIST", "UCSORG",
               "UCSXDIR", "UCSYDIR",  "WORLDUCS",   "TILEMODE",  "CVPORT"};
  // Publishes the view, UCS and window variables for the first time; until then GetVariable would
  // not know them.
  SetView(view_);

  DefineGet("HWND", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(windowHandle_);
  });
  DefineGet("Path", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(folder_);
  });
  DefineGet("Name", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(name_);
  });
  DefineGet("FullName", [this](Args args) {
    ExpectArgs(args, 0);
    if (folder_.empty()) return Variant(std::string());
    // "C:\Maps" gets a backslash before the name, "C:\" does not get a second one.
    const bool separated = folder_.back() == '\\' || folder_.back() == '/';
    return Variant(folder_ + (separated ? "" : "\\") + name_);
  });
  DefineGet("Utility", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(utility_));
  });
  DefineGet("ActiveViewport", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(activeViewport_));
  });
  DefineGet("SelectionSets", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(selectionSets_));
  });
  // Queued on the command line; its outcome shows in the command history, never as a failure.
  DefineMethod("SendCommand", [this](Args args) {
    ExpectArgs(args, 1);
    commandLine_->Send(args[0].Value().AsString());
    return Variant();
  });
  DefineMethod("GetVariable", [this](Args args) {
    ExpectArgs(args, 1);
    return Variable(args[0].Value().AsString());
  });
  DefineMethod("SetVariable", [this](Args args) {
    ExpectArgs(args, 2);
    const std::string name = args[0].Value().AsString();
    const auto found = variables_.find(name);
    // Unknown names are refused, not created. The assignment below relies on InvalidArgument
    // throwing, since found may be end().
    if (found == variables_.end() || readOnly_.contains(name)) {
      InvalidArgument("Error setting system variable " + name);
    }
    // The variable keeps its type; a value of another type is coerced (or refused).
    found->second = args[1].Value().ChangeType(found->second.Type());
    return Variant();
  });
}

void Document::SetSavedAs(std::string folder, std::string name) {
  folder_ = std::move(folder);
  name_ = name.empty() ? kUnsavedDrawingName : std::move(name);
}

void Document::DefineVariable(const std::string& name, Variant value) {
  variables_[name] = std::move(value);
}

void Document::SetView(const View& view) {
  // Both checks come before the assignment, so a refused view leaves the old one and its variables
  // in place.
  CheckView(view);
  if (!std::isfinite(view.twist)) throw ViewError("invalid view");
  view_ = view;
  UpdateViewVariables();
}

void Document::SetUcs(const Ucs& ucs) {
  ucs_ = ucs;
  // VIEWCTR is given in UCS coordinates, so it changes here although the view stays put.
  UpdateViewVariables();
}

void Document::SetWindowLayout(const WindowLayout& layout) {
  CheckWindowLayout(layout);
  // Read before windowLayout_ changes: in a window already split, view_ has only the current
  // viewport's size, and the client size comes from the stored members.
  const int width = ClientWidth(), height = ClientHeight();
  const double unitsPerPixel = view_.UnitsPerPixel();
  std::vector<View> views;
  for (const ViewportCorners& corners : layout.viewports) {
    const rectiq::platform::PixelRect box = ViewportPixels(corners, width, height);
    View view = view_;
    view.screenWidth = box.width;
    view.screenHeight = box.height;
    // Keeps the scale: a view 300 units high on 600 pixels has 0.5 units per pixel, so a box 300
    // pixels high shows 150 units.
    view.size = unitsPerPixel * box.height;
    CheckView(view);
    views.push_back(view);
  }
  // Nothing is stored until every viewport's view has passed its check, so a throw above leaves
  // the document unchanged.
  windowLayout_ = layout;
  viewportViews_ = std::move(views);
  clientWidth_ = width;
  clientHeight_ = height;
  if (!viewportViews_.empty()) view_ = viewportViews_[std::size_t(layout.current)];
  UpdateViewVariables();
}

rectiq::platform::PixelRect Document::CurrentViewportPixels() const {
  if (windowLayout_.viewports.empty()) return {0, 0, view_.screenWidth, view_.screenHeight};
  return ViewportPixels(windowLayout_.viewports[std::size_t(windowLayout_.current)], clientWidth_,
                        clientHeight_);
}

rectiq::engine::Raster Document::RenderView() {
  const auto render = [this](const View& view) {
    rectiq::engine::Raster raster = renderer_.Render(view, *drawing_);
    // The twist is applied to the finished raster; an untwisted view skips that step.
    return view.twist == 0 ? raster : TurnedAboutCentre(raster, view.twist, kModelSpaceBackground);
  };
  if (windowLayout_.viewports.empty()) return render(view_);
  rectiq::engine::Raster window(clientWidth_, clientHeight_);
  // Fills the window first, so that areas no viewport covers show the paper or gap colour.
  FillRaster(window, windowLayout_.layout ? kPaperColour : kViewportGapColour);
  for (std::size_t i = 0; i < windowLayout_.viewports.size(); ++i) {
    const rectiq::platform::PixelRect box =
        ViewportPixels(windowLayout_.viewports[i], clientWidth_, clientHeight_);
    const bool current = int(i) == windowLayout_.current;
    // SetView changes view_ alone, so the current viewport's entry in viewportViews_ may be out of
    // date.
    PasteRaster(window, render(current ? view_ : viewportViews_[i]), box.left, box.top);
  }
  return window;
}

void Document::UpdateViewVariables() {
  const Point centre = UcsFromWorld(view_.center, ucs_);
  // These assignments also replace whatever DefineVariable put in a view variable.
  variables_["VIEWCTR"] = Variant::Point(centre.x, centre.y, centre.z);
  variables_["VIEWSIZE"] = Variant(view_.size);
  variables_["SCREENSIZE"] =
      Variant::Doubles({double(view_.screenWidth), double(view_.screenHeight)});
  variables_["VIEWTWIST"] = Variant(view_.twist);
  const Point x = ucs_.XAxis(), y = ucs_.YAxis();
  variables_["UCSORG"] = Variant::Point(ucs_.origin.x, ucs_.origin.y, ucs_.origin.z);
  variables_["UCSXDIR"] = Variant::Point(x.x, x.y, x.z);
  variables_["UCSYDIR"] = Variant::Point(y.x, y.y, y.z);
  variables_["WORLDUCS"] = Variant(std::int16_t(ucs_.IsWorld() ? 1 : 0));
  variables_["TILEMODE"] = Variant(std::int16_t(windowLayout_.layout ? 0 : 1));
  // Viewport index 0 is published as 2, index 1 as 3.
  variables_["CVPORT"] = Variant(std::int16_t(2 + windowLayout_.current));
}

void Document::ZoomWindow(const Point& a, const Point& b) {
  SetView(ZoomedToWindow(view_, a, b));
}

const Variant& Document::Variable(const std::string& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) InvalidArgument("Error getting system variable " + name);
  // The reference stays valid while other variables are added, but its value changes with the next
  // update.
  return found->second;
}

}  // namespace simcad
