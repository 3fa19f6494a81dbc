#pragma once
// Paths inside the tool are UTF-8 strings; the operating system gets std::filesystem::path,
// which on Windows holds UTF-16. Every path that crosses into the OS goes through here.

#include <filesystem>
#include <string>

namespace rectiq::platform {

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace rectiq::platform
