#include "cad/running_objects.h"

namespace rectiq::platform {

// Without COM the running objects are those registered in this process.
template <>
cad::RunningObjects& Seam<cad::RunningObjects>::Default() {
  static cad::InProcessRunningObjects registry;
  return registry;
}

}  // namespace rectiq::platform
