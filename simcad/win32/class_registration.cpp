#include "simcad/win32/class_registration.h"

#include <objbase.h>

#include <cstdint>
#include <stdexcept>

#include "platform/ascii_case.h"
#include "platform/win32/system_handles.h"
#include "platform/win32/wide_text.h"
#include "simcad/win32/server_error.h"

namespace simcad::server {

namespace {

using rectiq::platform::win32::WideFromUtf8;

using rectiq::platform::win32::UniqueRegistryKey;

std::uint64_t Fnv1a(const std::string& text, std::uint64_t hash) {
  for (unsigned char c : text) {
    hash = (hash ^ static_cast<unsigned char>(rectiq::platform::AsciiUpper(char(c)))) *
           0x100000001B3ull;
  }
  return hash;
}

std::string ClassIdText(const CLSID& classId) {
  wchar_t text[64];
  StringFromGUID2(classId, text, 64);
  return std::string(text, text + wcslen(text));  // a GUID's text is ASCII
}

// KEY\CLSID's default value := `classId`.
LSTATUS WriteClassId(HKEY root, const std::wstring& key, const std::wstring& classId) {
  UniqueRegistryKey opened;
  LSTATUS status = RegCreateKeyExW(root, (key + L"\\CLSID").c_str(), 0, nullptr, 0, KEY_WRITE,
                                   nullptr, opened.put(), nullptr);
  if (status != ERROR_SUCCESS) return status;
  return RegSetValueExW(opened.get(), nullptr, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(classId.c_str()),
                        DWORD((classId.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

CLSID DerivedClassId(const std::string& progId) {
  // Two independent 64-bit hashes of the name fill the 128 bits; the version and variant bits
  // mark it as a name-based identifier of our own (RFC 9562 version 8).
  const std::uint64_t high = Fnv1a(progId, 0xCBF29CE484222325ull);
  const std::uint64_t low = Fnv1a(progId, 0x84222325CBF29CE4ull ^ 0x5349'4D43'4144ull);
  CLSID id{};
  id.Data1 = static_cast<unsigned long>(high >> 32);
  id.Data2 = static_cast<unsigned short>(high >> 16);
  id.Data3 = static_cast<unsigned short>((high & 0x0FFF) | 0x8000);
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<unsigned char>(low >> (56 - 8 * i));
  id.Data4[0] = static_cast<unsigned char>((id.Data4[0] & 0x3F) | 0x80);
  return id;
}

CLSID ClassIdForProgID(const std::string& progId, bool registerIfMissing) {
  const std::wstring name = WideFromUtf8(progId);
  CLSID classId{};
  if (SUCCEEDED(CLSIDFromProgID(name.c_str(), &classId))) return classId;
  if (!registerIfMissing) {
    throw ServerError("the ProgID " + progId + " is not registered (HKEY_CLASSES_ROOT\\" + progId +
                      "\\CLSID); start with --register to register it");
  }

  // For this user first, which needs no administrator on Windows; Wine's class lookup reads only
  // HKEY_CLASSES_ROOT's machine part, so there the name goes in as well.
  classId = DerivedClassId(progId);
  const std::wstring value = WideFromUtf8(ClassIdText(classId));
  LSTATUS status = WriteClassId(HKEY_CURRENT_USER, L"Software\\Classes\\" + name, value);
  CLSID found{};
  if (status != ERROR_SUCCESS || FAILED(CLSIDFromProgID(name.c_str(), &found))) {
    status = WriteClassId(HKEY_CLASSES_ROOT, name, value);
  }
  if (status != ERROR_SUCCESS) {
    throw ServerError("cannot register the ProgID " + progId + " (error " + std::to_string(status) +
                      ")");
  }
  return classId;
}

}  // namespace simcad::server
