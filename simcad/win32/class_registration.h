#pragma once
// The class a ProgID names under HKEY_CLASSES_ROOT, which is what clients look the running
// application up by.

#include <windows.h>

#include <string>

namespace simcad::server {

// A class identifier made from the ProgID (letter case ignored), the same on every run, so
// repeated registrations agree.
CLSID DerivedClassId(const std::string& progId);

// The class HKCR\PROGID\CLSID names. When it names none and `registerIfMissing`, writes the
// derived one there first (for the current user, where the system finds it there); a ProgID that is
// registered already (a real product's, or one a test wrote) is never overwritten. Throws
// ServerError when there is no class to use.
CLSID ClassIdForProgID(const std::string& progId, bool registerIfMissing);

}  // namespace simcad::server
