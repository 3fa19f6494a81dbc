#include "platform/win32/file_security.h"

#include <windows.h>
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>

#include <string>

#include "platform/win32/local_memory.h"

namespace rectiq::platform::win32 {

bool CopyAccessControl(const std::filesystem::path& original,
                       const std::filesystem::path& successor) {
  PACL dacl = nullptr;
  UniqueLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  if (GetNamedSecurityInfoW(original.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.get(), &control, &revision)) return false;
  // A protected list stands alone; an unprotected one has the folder's inheritable entries
  // merged in again, as the original had (its inherited entries are recomputed, not copied).
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  std::wstring name = successor.native();
  return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, dacl,
                               nullptr) == ERROR_SUCCESS;
}

}  // namespace rectiq::platform::win32
