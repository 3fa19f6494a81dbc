#include "cad/target_cad.h"

#include <utility>

namespace rectiq::cad {

Target::Target(std::string progId, std::string name)
    : progId_(std::move(progId)), name_(std::move(name)), rules_(ProductRulesFor(progId_)) {}

Target Target::Default() {
  return Target("BricscadApp.AcadApplication", "BricsCAD");
}

}  // namespace rectiq::cad
