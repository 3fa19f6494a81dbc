#pragma once
// The simulated CAD application object: window state and handle, the active document, and the
// state objects that say whether it is busy, as the product personality offers them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/running_objects.h"
#include "simcad/document.h"
#include "simcad/object.h"
#include "simcad/personality.h"

namespace simcad {

// AutoCAD-compatible window states.
inline constexpr std::int32_t kWindowNormal = 1;
inline constexpr std::int32_t kWindowMinimized = 2;
inline constexpr std::int32_t kWindowMaximized = 3;

class Application : public Object {
 public:
  // The personality follows the ProgID unless given.
  static std::shared_ptr<Application> Create(std::string progId);
  static std::shared_ptr<Application> Create(std::string progId, Personality personality);

  Application(std::shared_ptr<Context> context, std::string progId, Personality personality);

  // Runs under its ProgID in `registry`.
  void RegisterIn(rectiq::cad::InProcessRunningObjects& registry);

  const std::string& ProgID() const { return progId_; }
  Personality& GetPersonality() { return personality_; }
  const std::shared_ptr<Document>& ActiveDocument() const { return document_; }

  std::int32_t WindowState() const { return windowState_; }
  void SetWindowState(std::int32_t state) { windowState_ = state; }
  std::int64_t WindowHandle() const { return windowHandle_; }
  void SetWindowHandle(std::int64_t handle) { windowHandle_ = handle; }
  // The support file search path, folders separated by ";": where the application looks for a
  // file a drawing names without a folder it can find it in.
  const std::string& SupportPath() const { return supportPath_; }
  void SetSupportPath(std::string folders) { supportPath_ = std::move(folders); }

  BusyScript& Busy() { return GetContext().busy; }
  Journal& GetJournal() { return GetContext().journal; }

  // `member` ("Member" on any object of this application, or "Object.Member") fails as `fault`
  // says.
  void FailMember(const std::string& member, Fault fault = {});
  void ClearFault(const std::string& member);
  // The `n`-th call from now on (1: the next one), to any member of any of its objects, fails
  // once as `fault` says (its `times` is not looked at): faults in turn, one call after another.
  void FailCall(std::int64_t n, Fault fault = {});
  // Calls made to its objects so far, failed ones included.
  std::int64_t CallCount() const { return GetContext().calls; }
  const std::map<std::string, Fault, NoCaseLess>& Faults() const { return GetContext().faults; }
  // Entities on a locked layer refuse every change made through the object model.
  void LockLayer(const std::string& layer, bool locked = true);
  std::vector<std::string> LockedLayers() const;
  // The application is gone: every call to any of its objects fails with RPC_E_DISCONNECTED.
  void Disconnect() { GetContext().disconnected = true; }

 private:
  // Throws as a product that does not offer `member` (absent) or fails it, as the personality says.
  void RequireOffered(Availability availability, const std::string& member) const;
  void DefineStateMethod(const std::string& member, Availability Personality::*field,
                         const std::string& stateName);

  std::string progId_;
  Personality personality_;
  std::shared_ptr<Document> document_;
  std::int32_t windowState_ = kWindowNormal;
  std::int64_t windowHandle_ = 0x20A3C;
  std::string supportPath_;
};

// Preferences and its Files object, which holds the support path; both read it from the
// application, so that a change there shows at once.
class PreferencesObject : public Object {
 public:
  PreferencesObject(std::shared_ptr<Context> context, std::shared_ptr<Application> application);
};

// The object GetAcadState (and its kin) returns: IsQuiescent follows the busy script.
class StateObject : public Object {
 public:
  StateObject(std::shared_ptr<Context> context, std::string name);
};

}  // namespace simcad
