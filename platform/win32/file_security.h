#pragma once
// The access-control list of a file that is replaced by another one, carried over to its
// successor (Windows only).

#include <filesystem>

namespace rectiq::platform::win32 {

// Gives `successor` the discretionary access-control list of `original`: its own entries, and
// whether it inherits from its folder. A rename does not: the renamed file keeps the list it was
// created with, inherited from the folder, so a file that only its owner could read would become
// readable to whoever may read the folder. Best effort, as on file systems without access
// control (FAT) there is nothing to keep: returns false when the list could not be read or set.
bool CopyAccessControl(const std::filesystem::path& original,
                       const std::filesystem::path& successor);

}  // namespace rectiq::platform::win32
