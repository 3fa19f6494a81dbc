#pragma once
// Where the corrected picture goes and how it is written.

#include <string>

namespace rectiq::workflows {

// The output folder beside the executable, with a trailing separator: "<folder>IMAGE\" on
// Windows. The system's own separator is used ('/' elsewhere), so the path is one the system
// opens.
std::string OutputFolder();

// OutputFolder() + the local date and time now (clock seam) as "YYMMDDHHmmSS" + ".png".
std::string MakeOutputPath();

}  // namespace rectiq::workflows
