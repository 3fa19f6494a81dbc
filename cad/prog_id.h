#pragma once
// What the text of a ProgID tells about the product behind it, beyond its name.

#include <string>

namespace rectiq::cad {

// The product version: the two digits the ProgID ends with ("GCAD.Application.24" is 24); 20 for
// a ProgID that does not end in two digits.
int ProgIDVersion(const std::string& progId);

}  // namespace rectiq::cad
