#include "simcad/personality.h"

#include "cad/prog_id.h"
#include "platform/ascii_case.h"

namespace simcad {

namespace {

bool ContainsNoCase(const std::string& text, const std::string& upperWord) {
  return rectiq::platform::AsciiUpperCase(text).find(upperWord) != std::string::npos;
}

}  // namespace

Personality Personality::ForProgID(const std::string& progId) {
  if (ContainsNoCase(progId, "GCAD")) {
    if (rectiq::cad::ProgIDVersion(progId) < 24) {
      return {"GstarCAD", Availability::kAbsent, Availability::kWorks, Availability::kAbsent};
    }
    return {"GstarCAD", Availability::kWorks, Availability::kAbsent, Availability::kAbsent};
  }
  if (ContainsNoCase(progId, "ZWCAD")) {
    return {"ZWCAD", Availability::kAbsent, Availability::kAbsent, Availability::kWorks};
  }
  if (ContainsNoCase(progId, "BRICS")) return {"BricsCAD"};
  if (ContainsNoCase(progId, "DRAFTSIGHT")) return {"DraftSight"};
  if (ContainsNoCase(progId, "AUTOCAD")) return {"AutoCAD"};
  return {"AutoCAD"};
}

}  // namespace simcad
