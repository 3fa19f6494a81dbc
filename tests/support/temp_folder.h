#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Every test that writes files writes them in one: test programs of several builds may run at
// the same time on one machine, and a fixed name would let them meet.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/utf8_path.h"

namespace rectiq::platform {

class TempFolder {
 public:
  // In `base` (by default the system's temporary folder), named `prefix` and a random number.
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path(),
                      const std::string& prefix = "rectiq-test-") {
    std::mt19937_64 random{std::random_device{}()};
    do {
      path_ = base / (prefix + std::to_string(random() % 1000000000000ULL));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // UTF-8 path of `name` inside the folder.
  std::string File(const std::string& name) const {
    return Utf8FromPath(path_ / PathFromUtf8(name));
  }
  // Names of everything in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace rectiq::platform
