#include "cad/prog_id.h"

namespace rectiq::cad {

// Versioned ProgIDs end in the release number ("GCAD.Application.24"); older products registered
// theirs without one, and those releases behave as version 20 does.
int ProgIDVersion(const std::string& progId) {
  constexpr int kUnversioned = 20;
  if (progId.size() < 2) return kUnversioned;
  const char tens = progId[progId.size() - 2];
  const char ones = progId.back();
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return kUnversioned;
  return (tens - '0') * 10 + (ones - '0');
}

}  // namespace rectiq::cad
