#include "simcad/application.h"

#include <stdexcept>

#include "simcad/geometry.h"

namespace simcad {

namespace hresult = rectiq::cad::hresult;

std::shared_ptr<Application> Application::Create(std::string progId) {
  Personality personality = Personality::ForProgID(progId);
  return Create(std::move(progId), std::move(personality));
}

std::shared_ptr<Application> Application::Create(std::string progId, Personality personality) {
  return std::make_shared<Application>(std::make_shared<Context>(), std::move(progId),
                                       std::move(personality));
}

Application::Application(std::shared_ptr<Context> context, std::string progId,
                         Personality personality)
    : Object(context, "Application"),
      progId_(std::move(progId)),
      personality_(std::move(personality)),
      document_(std::make_shared<Document>(context)) {
  document_->GetCommandLine().SetLanguage(personality_.language);
  document_->Renderer().SetAppliesExifOrientation(personality_.appliesExifOrientation);
  DefineGet("WindowState", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(windowState_);
  });
  DefinePut("WindowState", [this](const Variant& value) {
    const std::int32_t state = value.AsInt();
    if (state < kWindowNormal || state > kWindowMaximized) InvalidArgument("Invalid window state");
    windowState_ = state;
  });
  // Some AutoCAD-compatible families do not answer the window handle at all.
  DefineGet("HWND", [this](Args args) {
    RequireOffered(personality_.hwnd, "HWND");
    ExpectArgs(args, 0);
    return Variant(windowHandle_);
  });
  DefineGet("ActiveDocument", [this](Args args) {
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(document_));
  });
  // The two corners of the window, as points by reference.
  DefineMethod("ZoomWindow", [this](Args args) {
    ExpectArgs(args, 2);
    const Point a = PointFromVariant(args[0].Value());
    const Point b = PointFromVariant(args[1].Value());
    try {
      document_->ZoomWindow(a, b);
    } catch (const std::invalid_argument& error) {
      InvalidArgument(error.what());
    }
    return Variant();
  });
  DefineGet("Preferences", [this](Args args) -> Variant {
    RequireOffered(personality_.preferences, "Preferences");
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(std::make_shared<PreferencesObject>(
        SharedContext(), std::static_pointer_cast<Application>(shared_from_this()))));
  });
  DefineStateMethod("GetAcadState", &Personality::acadState, "AcadState");
  DefineStateMethod("GetGcadState", &Personality::gcadState, "GcadState");
  DefineStateMethod("GetZcadState", &Personality::zcadState, "ZcadState");
}

void Application::RequireOffered(Availability availability, const std::string& member) const {
  switch (availability) {
    case Availability::kAbsent:
      throw rectiq::cad::AutomationError(member, hresult::kUnknownName, "Unknown name.");
    case Availability::kFails:
      throw rectiq::cad::AutomationError(member, hresult::kException,
                                         personality_.product + " has no " + member);
    case Availability::kWorks:
      break;
  }
}

void Application::DefineStateMethod(const std::string& member, Availability Personality::*field,
                                    const std::string& stateName) {
  // The personality is read at each call, so that a test may change it after creation.
  DefineMethod(member, [this, field, stateName, member](Args args) -> Variant {
    RequireOffered(personality_.*field, member);
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(std::make_shared<StateObject>(SharedContext(), stateName)));
  });
}

void Application::RegisterIn(rectiq::cad::InProcessRunningObjects& registry) {
  registry.Register(progId_, shared_from_this());
}

void Application::FailMember(const std::string& member, Fault fault) {
  GetContext().faults[member] = std::move(fault);
}

void Application::ClearFault(const std::string& member) {
  GetContext().faults.erase(member);
}

void Application::FailCall(std::int64_t n, Fault fault) {
  Context& context = GetContext();
  context.failingCall = n > 0 ? context.calls + n : 0;
  context.callFault = std::move(fault);
}

void Application::LockLayer(const std::string& layer, bool locked) {
  if (locked) {
    GetContext().lockedLayers.insert(layer);
  } else {
    GetContext().lockedLayers.erase(layer);
  }
}

std::vector<std::string> Application::LockedLayers() const {
  const auto& layers = GetContext().lockedLayers;
  return {layers.begin(), layers.end()};
}

namespace {

class PreferencesFiles : public Object {
 public:
  PreferencesFiles(std::shared_ptr<Context> context, std::shared_ptr<Application> application)
      : Object(std::move(context), "PreferencesFiles"), application_(std::move(application)) {
    DefineGet("SupportPath", [this](Args args) {
      ExpectArgs(args, 0);
      return Variant(application_->SupportPath());
    });
    DefinePut("SupportPath",
              [this](const Variant& value) { application_->SetSupportPath(value.AsString()); });
  }

 private:
  std::shared_ptr<Application> application_;
};

}  // namespace

PreferencesObject::PreferencesObject(std::shared_ptr<Context> context,
                                     std::shared_ptr<Application> application)
    : Object(context, "Preferences") {
  DefineGet("Files", [context, application](Args args) {
    ExpectArgs(args, 0);
    return Variant(DispatchPtr(std::make_shared<PreferencesFiles>(context, application)));
  });
}

StateObject::StateObject(std::shared_ptr<Context> context, std::string name)
    : Object(std::move(context), std::move(name)) {
  DefineGet("IsQuiescent", [this](Args args) {
    ExpectArgs(args, 0);
    Context& context = GetContext();
    if (!context.busy.Quiescent()) return Variant(false);
    // Idle now: a command that waited for the user finishes, and may start to wait again.
    const bool busyAgain = context.resumeWhenIdle && context.resumeWhenIdle();
    return Variant(!busyAgain);
  });
}

}  // namespace simcad
