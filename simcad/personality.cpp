#include "simcad/personality.h"
#include "platform/ascii_case.h"

namespace simcad {

namespace {

bool ContainsNoCase(const std::string& text, const std::string& upperWord) {
  return rectiq::platform::AsciiUpperCase(text).find(upperWord) != std::string::npos;
}

int Version(const std::string& progId) {
  if (progId.size() < 2) return 20;
  const char tens = progId[progId.size() - 2];
  const char ones = progId.back();
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 20;
  return (tens - '0') * 10 + (ones - '0');
}

}  // namespace

Personality Personality::ForProgID(const std::string& progId) {
  if (ContainsNoCase(progId, "GCAD")) {
    if (Version(progId) < 24) {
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
