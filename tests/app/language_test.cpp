// The tool's language: the display language chooses, the settings file's Language key overrides
// it for the run and stays in the file as the user wrote it; in English no window, message or
// log line holds Japanese.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/texts.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/form_layout.h"
#include "tests/support/japanese_text.h"

namespace rectiq::app {
namespace {

using platform::Language;
using platform::TextIn;
using platform::TextKey;
using testing::HoldsJapanese;

// Every text the form shows: its caption, and each control's caption and tooltip.
std::vector<std::string> ShownTexts(const ui::Form& form) {
  std::vector<std::string> texts{form.Caption()};
  for (const testing::DesignedPlace& p : testing::DesignedPlaces(form)) {
    for (const std::string& text : {testing::CaptionOf(*p.control), p.control->Hint()}) {
      if (!text.empty()) texts.push_back(p.control->Name() + ": " + text);
    }
  }
  return texts;
}

class LanguageTest : public ShellTest {};

TEST_F(LanguageTest, DisplayLanguageChoosesAndTheSettingsKeyOverridesIt) {
  const struct {
    Language display;
    const char* settingsLine;  // in [Rectiq]; null: no settings file
    Language expected;
  } cases[] = {
      {Language::kJapanese, nullptr, Language::kJapanese},
      {Language::kEnglish, nullptr, Language::kEnglish},
      {Language::kJapanese, "Language=en", Language::kEnglish},
      {Language::kEnglish, "Language=ja", Language::kJapanese},
      {Language::kEnglish, "Language=fr", Language::kEnglish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settingsLine ? c.settingsLine : "no settings file");
    std::filesystem::remove(platform::PathFromUtf8(File("rectiq.ini")));
    const std::string before =
        c.settingsLine ? "[Rectiq]\r\n" + std::string(c.settingsLine) + "\r\n" : "";
    if (c.settingsLine) Write("rectiq.ini", before);
    platform::FixedLanguage display(c.display);
    const platform::LanguageSeam::ScopedOverride useDisplay(display);
    {
      RectiqApplication rectiq;
      EXPECT_EQ(rectiq.MainForm().Button6.Caption(), TextIn(TextKey::kSelectCaption, c.expected));
      EXPECT_EQ(rectiq.MainForm().Label1.Caption(), TextIn(TextKey::kSourceLabel, c.expected));
      EXPECT_EQ(rectiq.TargetCADDialog().Caption(), TextIn(TextKey::kTargetCadCaption, c.expected));
    }
    // The key stays as written, once; a file without it gets none.
    const std::string after = Read("rectiq.ini");
    if (c.settingsLine) {
      EXPECT_EQ(after.rfind(before, 0), 0u) << after;
      EXPECT_EQ(after.find("Language=", before.size()), std::string::npos) << after;
    } else {
      EXPECT_EQ(after.find("Language"), std::string::npos) << after;
    }
    EXPECT_EQ(platform::CurrentLanguage(), c.display) << "the settings' language ends with the run";
  }
}

TEST_F(LanguageTest, InEnglishNoWindowMessageOrLogLineHoldsJapanese) {
  Write("rectiq.ini", "[Rectiq]\r\nLanguage=en\r\n");
  RectiqApplication rectiq;
  MainWindow& form = rectiq.MainForm();
  std::vector<std::string> shown = ShownTexts(form);
  const std::vector<std::string> dialog = ShownTexts(rectiq.TargetCADDialog());
  shown.insert(shown.end(), dialog.begin(), dialog.end());
  EXPECT_GT(shown.size(), 20u);
  // No CAD application is registered under the target's ProgID: the request ends with a log line
  // and a message box that say so.
  backend.Click(form.Button6);
  ASSERT_FALSE(form.Memo1.Lines().empty());
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  for (const std::string& line : form.Memo1.Lines()) shown.push_back("log: " + line);
  for (const auto& box : backend.MessageBoxes()) shown.push_back("message: " + box.text);
  for (const std::string& text : shown) EXPECT_FALSE(HoldsJapanese(text)) << text;
  EXPECT_EQ(form.Memo1.Lines().back(), TextIn(TextKey::kNotRegistered, Language::kEnglish) +
                                           std::string("BricsCAD (BricscadApp.AcadApplication)"));
}

}  // namespace
}  // namespace rectiq::app
