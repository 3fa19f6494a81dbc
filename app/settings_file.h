#pragma once
// The settings file: the executable's path with the extension ".ini", read once when the main
// window is created and written once when it is destroyed. Sections "Form" (window position),
// "TargetCAD" (the target's ProgID and name) and "Rectiq" (the option boxes).

#include <optional>
#include <string>

#include "platform/language.h"

namespace rectiq::app {

struct Settings {
  int left = 0;
  int top = 0;
  std::string targetProgID;
  std::string targetName;
  bool drawLine = true;          // CheckBox1
  bool useBicubic = false;       // CheckBox2
  bool useCapture = true;        // CheckBox3
  bool realProportions = false;  // CheckBox4
  bool snapOutline = false;      // CheckBox5
};

// The settings file beside the executable.
std::string SettingsFilePath();

// The values in the file at `path`; a key that is missing or unreadable keeps its value from
// `defaults`. Never fails: an unreadable file reads as empty.
Settings ReadSettings(const std::string& path, const Settings& defaults);

// "Rectiq"/"Language" ("ja" or "en"): the language of the run in place of the display
// language; nothing when the key is missing or names no language. Read before the windows are
// built, since their captions are in it; never written, so the file keeps it as the user put it
// and a file without it stays without it.
std::optional<platform::Language> ReadLanguage(const std::string& path);

// "Rectiq"/"Trace" (any integer other than 0): the run records its trace (platform/trace.h) in
// TraceFilePath. Read at start-up and never written, like the language: absent unless the user
// puts it there.
bool ReadTrace(const std::string& path);

// The trace beside the settings file at `settingsPath`, and where it goes when it has grown to
// its cap.
std::string TraceFilePath(const std::string& settingsPath);
std::string OldTraceFilePath(const std::string& settingsPath);

// Writes every key in one replacement of the file, keeping its other sections, keys and
// comments. Throws platform::FileError; the old file then stays whole.
void WriteSettings(const std::string& path, const Settings& settings);

}  // namespace rectiq::app
