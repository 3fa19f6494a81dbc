#pragma once
// Finding the running CAD application by its ProgID (CLSIDFromProgID and GetActiveObject on
// Windows; a registry in this process for tests, the demo and Linux).

#include <map>
#include <memory>
#include <string>

#include "cad/dispatch.h"
#include "platform/ascii_case.h"
#include "platform/seam.h"

namespace rectiq::cad {

class RunningObjects {
 public:
  virtual ~RunningObjects() = default;
  // The application object running under `progId`. Throws AutomationError: CO_E_CLASSSTRING for
  // a ProgID that is not registered, MK_E_UNAVAILABLE when nothing of that class runs.
  virtual DispatchPtr GetActiveObject(const std::string& progId) = 0;
};

using RunningObjectsSeam = platform::Seam<RunningObjects>;
inline RunningObjects& CurrentRunningObjects() {
  return RunningObjectsSeam::Current();
}

// ProgIDs and running objects kept in this process; ProgIDs compare without letter case, as
// the registry's keys do.
class InProcessRunningObjects : public RunningObjects {
 public:
  DispatchPtr GetActiveObject(const std::string& progId) override;

  // Registers the ProgID (a class that is installed) without a running object.
  void RegisterProgID(const std::string& progId);
  // Registers the ProgID and `object` as its running instance.
  void Register(const std::string& progId, DispatchPtr object);
  // The instance stops running; the ProgID stays registered.
  void Revoke(const std::string& progId);

 private:
  std::map<std::string, DispatchPtr, platform::AsciiNoCaseLess> entries_;
};

}  // namespace rectiq::cad
