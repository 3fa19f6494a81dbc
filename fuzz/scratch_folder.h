#pragma once
// A folder of its own for a fuzz target whose parser reads files: in memory (/dev/shm) where the
// system has it, so that writing each input costs little, and removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace rectiq::fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random{seed()};
    for (;;) {
      path_ = base / ("rectiq-fuzz-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(path_, error)) break;
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  // Replaces the file `name` with `bytes`; its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
  std::string Write(std::string_view name, const std::uint8_t* data, std::size_t size) const {
    return Write(name, std::string_view(reinterpret_cast<const char*>(data), size));
  }

 private:
  std::filesystem::path path_;
};

// The fuzzer's input as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A property the parser must keep broke: abort, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace rectiq::fuzz
