#include "app/settings_file.h"

#include <utility>

#include "platform/executable_path.h"
#include "platform/ini_file.h"
#include "platform/utf8_path.h"

namespace rectiq::app {

namespace {

constexpr const char* kFormSection = "Form";
constexpr const char* kTargetSection = "TargetCAD";
constexpr const char* kOptionsSection = "Rectiq";
constexpr const char* kRealAspectKey = "RealAspect";
constexpr const char* kSnapOutlineKey = "SnapOutline";
constexpr const char* kTraceFile = "rectiq-trace.log";
constexpr const char* kOldTraceFile = "rectiq-trace.old.log";

}  // namespace

std::string SettingsFilePath() {
  return platform::ExecutablePathWithExtension(".ini");
}

std::optional<platform::Language> ReadLanguage(const std::string& path) {
  return platform::LanguageFromCode(
      platform::IniFile(path).ReadString(kOptionsSection, "Language", ""));
}

bool ReadTrace(const std::string& path) {
  return platform::IniFile(path).ReadBool(kOptionsSection, "Trace", false);
}

std::string TraceFilePath(const std::string& settingsPath) {
  return platform::Utf8FromPath(platform::PathFromUtf8(settingsPath).replace_filename(kTraceFile));
}

std::string OldTraceFilePath(const std::string& settingsPath) {
  return platform::Utf8FromPath(
      platform::PathFromUtf8(settingsPath).replace_filename(kOldTraceFile));
}

Settings ReadSettings(const std::string& path, const Settings& defaults) {
  const platform::IniFile file(path);
  Settings settings;
  settings.left = file.ReadInteger(kFormSection, "Left", defaults.left);
  settings.top = file.ReadInteger(kFormSection, "Top", defaults.top);
  settings.targetProgID = file.ReadString(kTargetSection, "ProgID", defaults.targetProgID);
  settings.targetName = file.ReadString(kTargetSection, "Name", defaults.targetName);
  settings.drawLine = file.ReadBool(kOptionsSection, "DrawLine", defaults.drawLine);
  settings.useBicubic = file.ReadBool(kOptionsSection, "UseBicubic", defaults.useBicubic);
  settings.useCapture = file.ReadBool(kOptionsSection, "UseCapture", defaults.useCapture);
  settings.realProportions =
      file.ReadBool(kOptionsSection, kRealAspectKey, defaults.realProportions);
  settings.snapOutline = file.ReadBool(kOptionsSection, kSnapOutlineKey, defaults.snapOutline);
  return settings;
}

void WriteSettings(const std::string& path, const Settings& settings) {
  // Read again at exit rather than kept from start-up: whatever else the user or another tool
  // put into the file meanwhile survives the update.
  platform::IniFile file(path);
  file.WriteInteger(kFormSection, "Left", settings.left);
  file.WriteInteger(kFormSection, "Top", settings.top);
  file.WriteString(kTargetSection, "ProgID", settings.targetProgID);
  file.WriteString(kTargetSection, "Name", settings.targetName);
  file.WriteBool(kOptionsSection, "DrawLine", settings.drawLine);
  file.WriteBool(kOptionsSection, "UseBicubic", settings.useBicubic);
  file.WriteBool(kOptionsSection, "UseCapture", settings.useCapture);
  // Written once it has been on: the settings file of a user who never ticked it stays as it was
  // before the option existed.
  for (const auto& [key, on] : {std::pair{kRealAspectKey, settings.realProportions},
                                {kSnapOutlineKey, settings.snapOutline}}) {
    if (on || !file.ReadString(kOptionsSection, key, "").empty()) {
      file.WriteBool(kOptionsSection, key, on);
    }
  }
  file.UpdateFile();
}

}  // namespace rectiq::app
