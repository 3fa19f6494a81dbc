#include "simcad/document.h"

#include <stdexcept>

namespace simcad {

namespace {

// Fake window handles, distinct for every document of the process so that a screen can tell
// the drawing windows apart.
std::int64_t NextWindowHandle() {
  static std::int64_t next = 0x30B4E;
  const std::int64_t handle = next;
  next += 0x10;
  return handle;
}

}  // namespace

Document::Document(std::shared_ptr<Context> context)
    : Object(context, "Document"),
      windowHandle_(NextWindowHandle()),
      drawing_(std::make_shared<Drawing>(context)),
      selectionSets_(std::make_shared<SelectionSets>(context, drawing_)),
      commandLine_(std::make_shared<CommandLine>(*this)) {
  // The state objects may outlive the document; they reach its command line only while it lives.
  context->resumeWhenIdle = [commands = std::weak_ptr<CommandLine>(commandLine_)] {
    const auto commandLine = commands.lock();
    return commandLine && commandLine->Resume();
  };
  variables_["FILEDIA"] = Variant(std::int16_t{1});
  variables_["CMDECHO"] = Variant(std::int16_t{1});
  readOnly_ = {"VIEWCTR", "VIEWSIZE", "SCREENSIZE"};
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
    const bool separated = folder_.back() == '\\' || folder_.back() == '/';
    return Variant(folder_ + (separated ? "" : "\\") + name_);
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
  CheckView(view);
  view_ = view;
  variables_["VIEWCTR"] = Variant::Point(view.center.x, view.center.y, 0);
  variables_["VIEWSIZE"] = Variant(view.size);
  variables_["SCREENSIZE"] =
      Variant::Doubles({double(view.screenWidth), double(view.screenHeight)});
}

void Document::ZoomWindow(const Point& a, const Point& b) {
  SetView(ZoomedToWindow(view_, a, b));
}

const Variant& Document::Variable(const std::string& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) InvalidArgument("Error getting system variable " + name);
  return found->second;
}

}  // namespace simcad
