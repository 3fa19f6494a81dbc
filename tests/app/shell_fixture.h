#pragma once
// The application shell under test: the executable placed in a fresh temporary folder, a
// 1920 x 1080 desktop that records Explorer starts, the headless windows, and a message filter
// registry that keeps the filter in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/headless_environment.h"
#include "app/main_window.h"
#include "cad/message_filter.h"
#include "platform/desktop.h"
#include "platform/executable_path.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"
#include "ui/headless_backend.h"

namespace rectiq::app {

class ShellTest : public ::testing::Test {
 protected:
  // UTF-8 path of `name` in the executable's folder.
  std::string File(const std::string& name) const {
    return platform::Utf8FromPath(folder / platform::PathFromUtf8(name));
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(platform::PathFromUtf8(File(name)), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(platform::PathFromUtf8(File(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(platform::PathFromUtf8(File(name)));
  }

  const platform::TempFolder temporary;  // goes last, after what writes in it
  const std::filesystem::path& folder = temporary.Path();
  HeadlessEnvironment headless{File("rectiq.exe")};
  platform::RecordingDesktop& desktop = headless.desktop;
  ui::HeadlessBackend& backend = headless.backend;
  cad::RecordingMessageFilterRegistry& filters = headless.filters;
};

}  // namespace rectiq::app
