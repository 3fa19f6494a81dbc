// The settings file (Windows profile format): read as the main window reads it at start, then
// written as it writes it at exit. Writing a key must leave every other value readable as before.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/file_error.h"
#include "platform/ini_file.h"

using rectiq::fuzz::Broken;
using rectiq::platform::IniFile;

namespace {

struct Key {
  const char* section;
  const char* key;
};
constexpr Key kSettings[] = {{"Form", "Left"},        {"Form", "Top"},
                             {"TargetCAD", "ProgID"}, {"TargetCAD", "Name"},
                             {"Rectiq", "DrawLine"},  {"Rectiq", "UseBicubic"},
                             {"Rectiq", "UseCapture"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rectiq::fuzz::ScratchFolder folder;
  const std::string text(rectiq::fuzz::AsText(data, size));
  const std::string path = folder.Write("rectiq.ini", text);

  std::string before[std::size(kSettings)];
  {
    const IniFile settings(path);
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
      before[i] = settings.ReadString(kSettings[i].section, kSettings[i].key, "(default)");
      settings.ReadInteger(kSettings[i].section, kSettings[i].key, -1);
      settings.ReadBool(kSettings[i].section, kSettings[i].key, true);
    }
    rectiq::platform::ParseProfileInteger(text);
  }

  // Exit: only the position is written here; the other six keys must read as before.
  try {
    IniFile settings(path);
    settings.WriteInteger("Form", "Left", -1234);
    settings.WriteString("Form", "Top", "56");
    settings.UpdateFile();
  } catch (const rectiq::platform::FileError&) {
    return 0;  // not written: nothing to compare
  }
  const IniFile reread(path);
  if (reread.ReadInteger("Form", "Left", 0) != -1234) Broken("a written integer reads back wrong");
  if (reread.ReadInteger("Form", "Top", 0) != 56) Broken("a written string reads back wrong");
  for (std::size_t i = 2; i < std::size(kSettings); ++i) {
    if (reread.ReadString(kSettings[i].section, kSettings[i].key, "(default)") != before[i]) {
      Broken("writing one key changed another");
    }
  }
  return 0;
}
