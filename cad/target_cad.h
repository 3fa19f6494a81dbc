#pragma once
// The CAD application the tool talks to: the ProgID of its running instance and the name shown
// to the user. Globals of the main unit; they live here because the connection reads them.

#include <string>

namespace rectiq::cad {

extern std::string TargetProgID;  // UTF-8, e.g. "BricscadApp.AcadApplication"
extern std::string TargetName;    // UTF-8, e.g. "BricsCAD"

}  // namespace rectiq::cad
