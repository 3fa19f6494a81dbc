#pragma once
// A folder of its own for a fuzz target whose parser reads files: in memory (/dev/shm) where the
// system has it, so that writing each input costs little, and removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/temp_folder.h"

namespace rectiq::fuzz {

// The tests' temporary folder, in memory where the system has it.
class ScratchFolder : public platform::TempFolder {
 public:
  ScratchFolder() : TempFolder(Base(), "rectiq-fuzz-") {}

  std::string File(std::string_view name) const { return (Path() / name).string(); }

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
  static std::filesystem::path Base() {
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    return std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
  }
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
