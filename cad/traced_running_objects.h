#pragma once
// The automation conversation in the trace: a decorator over the running objects that hands out
// the application wrapped so that every call on it, and on every object its answers lead to, is
// recorded (platform/trace.h) with its arguments and its result or error. Each object gets a
// number the first time it appears ("#1" the application), so a line reads as
//   #2 Call SendCommand(BSTR("\x1b\x1b_.BMPOUT\x0d...")) -> EMPTY
// The calls themselves go on unchanged: the wrapped objects are unwrapped again where they are
// passed as arguments, so the CAD application gets back exactly what it handed out.

#include <memory>
#include <string>

#include "cad/running_objects.h"

namespace rectiq::cad {

class TracedRunningObjects final : public RunningObjects {
 public:
  explicit TracedRunningObjects(RunningObjects& inner) : inner_(inner) {}
  DispatchPtr GetActiveObject(const std::string& progId) override;

 private:
  RunningObjects& inner_;
  std::shared_ptr<int> lastNumber_ = std::make_shared<int>(0);
};

}  // namespace rectiq::cad
