// The settings file: read at start into the window position, the target CAD and the options,
// written at exit with everything else in the file kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/ini_file.h"
#include "tests/app/shell_fixture.h"

namespace rectiq::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The main window's outer size on the headless backend, and where it is centred.
constexpr int kWindowWidth = 650 + 16;
constexpr int kWindowHeight = 445 + 39;
constexpr int kCentredLeft = (1920 - kWindowWidth) / 2;
constexpr int kCentredTop = (1080 - kWindowHeight) / 2;

TEST(ProfileIntegerTest, DecimalAndHexadecimalWithinThirtyTwoBits) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"0", 0},
      {" 12 ", 12},
      {"+7", 7},
      {"-5", -5},
      {"0x1", 1},
      {"0X1f", 31},
      {"$10", 16},
      {"-0x10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"0xFFFFFFFF", -1},
      {"2147483648", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"yes", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ParseProfileInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

class SettingsTest : public ShellTest {
 protected:
  std::string Settings() const { return Read("rectiq.ini"); }
  void WriteSettings(const std::string& text) const { Write("rectiq.ini", text); }
};

TEST_F(SettingsTest, FirstStartWithoutSettingsFileUsesTheDefaultsAndWritesSevenKeys) {
  {
    RectiqApplication rectiq;
    MainWindow& form = rectiq.MainForm();
    rectiq.Run();
    EXPECT_EQ(form.Caption(), std::string(kApplicationTitle) + " [ BricsCAD ]");
    EXPECT_EQ(form.CurrentTarget().ProgID(), "BricscadApp.AcadApplication");
    EXPECT_EQ(form.CurrentTarget().Name(), "BricsCAD");
    EXPECT_TRUE(form.CheckBox1.Checked());
    EXPECT_FALSE(form.CheckBox2.Checked());
    EXPECT_TRUE(form.CheckBox3.Checked());
    EXPECT_EQ(form.Left(), kCentredLeft);
    EXPECT_EQ(form.Top(), kCentredTop);
    EXPECT_EQ(form.Edit1.Text(), "0 x 0");
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "IMAGE"));
    ASSERT_TRUE(MessageFilter);
    EXPECT_EQ(filters.Current(), MessageFilter.get());
    EXPECT_FALSE(Exists("rectiq.ini"));  // read at start, written only at exit
    EXPECT_TRUE(backend.Initialized());
    EXPECT_TRUE(backend.MainFormOnTaskBar());
    EXPECT_EQ(backend.Style(), "Windows10 Dark");
  }
  EXPECT_EQ(Settings(),
            "[Form]\r\nLeft=" + std::to_string(kCentredLeft) +
                "\r\nTop=" + std::to_string(kCentredTop) +
                "\r\n[TargetCAD]\r\nProgID=BricscadApp.AcadApplication\r\nName=BricsCAD\r\n"
                "[Rectiq]\r\nDrawLine=1\r\nUseBicubic=0\r\nUseCapture=1\r\n");
  EXPECT_FALSE(MessageFilter);
  EXPECT_EQ(filters.Current(), nullptr);  // revoked: the filter before it (none) is back
  EXPECT_TRUE(backend.MessageBoxes().empty());
}

TEST_F(SettingsTest, ExitWritesTheStateOfTheMomentAndKeepsEverythingElse) {
  WriteSettings(
      "; settings of the tool\r\n"
      "[Other]\r\n"
      "Key=Value\r\n"
      "\r\n"
      "[form]\n"
      "left=5\n"
      "Extra=keep me\n"
      "\n"
      "[Rectiq]\r\n"
      "; a comment inside\r\n"
      "DrawLine=0\r\n");
  {
    RectiqApplication rectiq;
    MainWindow& form = rectiq.MainForm();
    EXPECT_FALSE(form.CheckBox1.Checked());
    backend.Click(form.CheckBox2);
    form.SetLeft(-100);
  }
  EXPECT_EQ(Settings(),
            "; settings of the tool\r\n"
            "[Other]\r\n"
            "Key=Value\r\n"
            "\r\n"
            "[form]\r\n"
            "Left=-100\r\n"
            "Extra=keep me\r\n"
            "Top=" +
                std::to_string(kCentredTop) +
                "\r\n"
                "\r\n"
                "[Rectiq]\r\n"
                "; a comment inside\r\n"
                "DrawLine=0\r\n"
                "UseBicubic=1\r\n"
                "UseCapture=1\r\n"
                "[TargetCAD]\r\n"
                "ProgID=BricscadApp.AcadApplication\r\n"
                "Name=BricsCAD\r\n");
}

// The options added to the tool's own (real proportions, the outline snapped to the photo): off
// by default and then left out of the file, so that a user who never ticks one keeps the file as
// before; once on, kept like the other options.
TEST_F(SettingsTest, AddedOptionsAreKeptOnceTheyHaveBeenOn) {
  const struct {
    ui::CheckBox MainWindow::*box;
    const char* caption;
    std::string key;
  } cases[] = {
      {&MainWindow::CheckBox4, "実際の縦横比で補正", "RealAspect"},
      {&MainWindow::CheckBox5, "輪郭を写真の縁に合わせる", "SnapOutline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string before = "[Rectiq]\r\nDrawLine=1\r\nUseBicubic=0\r\nUseCapture=1\r\n";
    WriteSettings(before);
    {
      RectiqApplication rectiq;
      EXPECT_FALSE((rectiq.MainForm().*c.box).Checked());
      EXPECT_EQ((rectiq.MainForm().*c.box).Caption(), c.caption);
    }
    EXPECT_EQ(Settings().find(c.key), std::string::npos);
    {
      RectiqApplication rectiq;
      backend.Click(rectiq.MainForm().*c.box);
    }
    EXPECT_NE(Settings().find("UseCapture=1\r\n" + c.key + "=1\r\n"), std::string::npos);
    {
      RectiqApplication rectiq;
      EXPECT_TRUE((rectiq.MainForm().*c.box).Checked());
      backend.Click(rectiq.MainForm().*c.box);
    }
    EXPECT_NE(Settings().find("UseCapture=1\r\n" + c.key + "=0\r\n"), std::string::npos);
    {
      RectiqApplication rectiq;
      EXPECT_FALSE((rectiq.MainForm().*c.box).Checked());
    }
  }
}

TEST_F(SettingsTest, StoredPositionIsPulledBackOnlyAtTheRightAndBottomEdges) {
  const struct {
    int left, top;
    int expectedLeft, expectedTop;
  } cases[] = {
      {5000, 10, 1920 - kWindowWidth, 10},
      {1920 - kWindowWidth, 1080 - kWindowHeight, 1920 - kWindowWidth, 1080 - kWindowHeight},
      {100, 900, 100, 1080 - kWindowHeight},
      {-50, -20, -50, -20},
      {-5000, 5000, -5000, 1080 - kWindowHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.top));
    WriteSettings("[Form]\r\nLeft=" + std::to_string(c.left) + "\r\nTop=" + std::to_string(c.top) +
                  "\r\n");
    RectiqApplication rectiq;
    EXPECT_EQ(rectiq.MainForm().Left(), c.expectedLeft);
    EXPECT_EQ(rectiq.MainForm().Top(), c.expectedTop);
  }
}

TEST_F(SettingsTest, ValuesAreReadByTheProfileRules) {
  const struct {
    const char* text;
    bool drawLine, useBicubic, useCapture;
  } cases[] = {
      {"[Rectiq]\r\nDrawLine=0x1\r\nUseBicubic=2\r\nUseCapture=0\r\n", true, true, false},
      // Not integers: the defaults.
      {"[Rectiq]\r\nDrawLine=yes\r\nUseBicubic=yes\r\nUseCapture=no\r\n", true, false, true},
      {"[Rectiq]\r\nDrawLine=\r\nUseBicubic=12abc\r\nUseCapture=0.0\r\n", true, false, true},
      // Section and key names in any letter case; values trimmed and unquoted.
      {"[rectiq]\r\n  drawline = 0 \r\nUSEBICUBIC=\"1\"\r\nUseCapture='0'\r\n", false, true, false},
      // The first of two equal sections and keys counts.
      {"[Rectiq]\r\nDrawLine=0\r\nDrawLine=1\r\n[RECTIQ]\r\nUseBicubic=1\r\n", false, false, true},
      // A key outside its section is not found there.
      {"DrawLine=0\r\n[Other]\r\nUseBicubic=1\r\n", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteSettings(c.text);
    RectiqApplication rectiq;
    EXPECT_EQ(rectiq.MainForm().CheckBox1.Checked(), c.drawLine);
    EXPECT_EQ(rectiq.MainForm().CheckBox2.Checked(), c.useBicubic);
    EXPECT_EQ(rectiq.MainForm().CheckBox3.Checked(), c.useCapture);
  }
}

TEST_F(SettingsTest, StoredTargetSetsTheCaptionAndReturnsInTheEncodingFound) {
  // UTF-16 LE with its mark, as the Windows profile functions keep Unicode files.
  const std::u16string text = u"[TargetCAD]\r\nProgID=GCAD.Application.24\r\nName=図脳CAD\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  WriteSettings(bytes);
  {
    RectiqApplication rectiq;
    EXPECT_EQ(rectiq.MainForm().Caption(), std::string(kApplicationTitle) + " [ 図脳CAD ]");
    EXPECT_EQ(rectiq.MainForm().CurrentTarget().ProgID(), "GCAD.Application.24");
  }
  const std::string written = Settings();
  ASSERT_GE(written.size(), bytes.size());
  EXPECT_EQ(written.substr(0, bytes.size()), bytes);  // mark and the lines as they were
  EXPECT_EQ(written.size() % 2, 0u);
}

TEST_F(SettingsTest, GarbledOrHugeFilesGiveTheDefaults) {
  std::mt19937 random(7);
  std::string binary(4096, '\0');
  for (char& c : binary) c = char(random());
  const std::string huge = "[Rectiq]\r\nDrawLine=0\r\n" + std::string(2 << 20, 'x');
  for (const std::string& bytes :
       {binary, std::string("\xFE\xFF\x00", 3), std::string("[Rectiq\xC3\r\nDrawLine=\xFF"),
        std::string("\xEF\xBB\xBF"), huge}) {
    WriteSettings(bytes);
    RectiqApplication rectiq;
    MainWindow& form = rectiq.MainForm();
    EXPECT_EQ(form.Caption(), std::string(kApplicationTitle) + " [ BricsCAD ]");
    EXPECT_TRUE(form.CheckBox1.Checked());
    EXPECT_FALSE(form.CheckBox2.Checked());
    EXPECT_EQ(form.Left(), kCentredLeft);
  }
  // A file too large to read is not replaced by one that would lose it; the user hears of it.
  EXPECT_EQ(Settings(), huge);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_THAT(backend.MessageBoxes()[0].text, HasSubstr("rectiq.ini"));
}

TEST_F(SettingsTest, SettingsThatCannotBeWrittenAreReportedAndTheFilterStillGoes) {
  // The executable's "folder" is a file: neither the output folder nor the settings file can be
  // made there.
  Write("not a folder", "x");
  platform::FixedExecutableLocation misplaced(File("not a folder") + "/rectiq.exe");
  const platform::ExecutableLocationSeam::ScopedOverride useMisplaced(misplaced);
  {
    RectiqApplication rectiq;
    EXPECT_EQ(rectiq.MainForm().Caption(), std::string(kApplicationTitle) + " [ BricsCAD ]");
    EXPECT_TRUE(backend.MessageBoxes().empty());  // the output folder's failure is not reported
  }
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_THAT(backend.MessageBoxes()[0].text, HasSubstr("設定ファイルに書き込めませんでした。"));
  EXPECT_THAT(backend.MessageBoxes()[0].text, HasSubstr("rectiq.ini"));
  EXPECT_EQ(backend.MessageBoxes()[0].caption, kApplicationTitle);
  EXPECT_EQ(filters.Current(), nullptr);
  EXPECT_FALSE(MessageFilter);
}

TEST_F(SettingsTest, SettingsFileThatCannotBeReadIsLeftAlone) {
  std::filesystem::create_directory(folder / "rectiq.ini");
  {
    RectiqApplication rectiq;
    EXPECT_TRUE(rectiq.MainForm().CheckBox3.Checked());
  }
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_THAT(backend.MessageBoxes()[0].text, HasSubstr("設定ファイルに書き込めませんでした。"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "rectiq.ini"));
  EXPECT_EQ(filters.Current(), nullptr);
}

}  // namespace
}  // namespace rectiq::app
