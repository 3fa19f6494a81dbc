// A replaced file keeps its access-control list on Windows, as it keeps its mode on POSIX.

#include <windows.h>
// windows.h first: aclapi.h and sddl.h need its types.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/utf8_path.h"
#include "platform/win32/local_memory.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

// The file's discretionary access-control list in the system's text form, e.g.
// "D:P(A;;FA;;;WD)"; empty when it cannot be read.
std::wstring AccessControlText(const std::string& path) {
  PACL dacl = nullptr;
  win32::UniqueLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  if (GetNamedSecurityInfoW(PathFromUtf8(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS) {
    return L"";
  }
  win32::UniqueLocalMemory<LPWSTR> text;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor.get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, text.put(), nullptr)) {
    return L"";
  }
  return text.get();
}

bool SetAccessControl(const std::string& path, const wchar_t* sddl) {
  win32::UniqueLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.put(),
                                                            nullptr)) {
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted);
  std::wstring name = PathFromUtf8(path).native();
  return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

TEST(AtomicFileWin32, AReplacedFileKeepsItsAccessControlList) {
  TempFolder folder;
  const std::string path = folder.File("private.png");
  WriteFileAtomically(path, std::string_view("old"));
  const std::wstring inherited = AccessControlText(path);
  // A protected list of its own, unlike anything the folder hands down: everyone full access,
  // the built-in users read access.
  const wchar_t* const kOwn = L"D:P(A;;FA;;;WD)(A;;FR;;;BU)";
  ASSERT_TRUE(SetAccessControl(path, kOwn));
  // Windows keeps the list as set; Wine keeps what the file's POSIX mode can say of it, which
  // still differs from what the folder hands down.
  const std::wstring own = AccessControlText(path);
  if (own == inherited) GTEST_SKIP() << "the file system keeps no access-control lists";

  WriteFileAtomically(path, std::string_view("new"));

  EXPECT_EQ(AccessControlText(path), own);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"private.png"});
  // A new file next to it still gets what the folder hands down.
  const std::string other = folder.File("other.png");
  WriteFileAtomically(other, std::string_view("new"));
  EXPECT_EQ(AccessControlText(other), inherited);
}

}  // namespace
}  // namespace rectiq::platform
