#include "cad/target_cad.h"

namespace rectiq::cad {

std::string TargetProgID = "BricscadApp.AcadApplication";
std::string TargetName = "BricsCAD";

}  // namespace rectiq::cad
