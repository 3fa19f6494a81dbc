// The two windows of the tool through the Windows backend: captions, fonts, flags and tooltips of
// the main window and the target CAD dialog, and Enter in the dialog's fields. Where each control
// sits, at every DPI, is dpi_layout_test.cpp's.

#include <windows.h>

#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/target_cad_dialog.h"
#include "platform/executable_path.h"
#include "platform/language.h"
#include "platform/utf8_path.h"
#include "tests/support/form_layout.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/win32/window_fixture.h"

namespace rectiq::ui::win32 {
namespace {

using ::testing::ElementsAre;

// Builds the real main window and target CAD dialog, then reads styles, fonts, texts and tooltips
// back from their Win32 handles and compares them with the components or with fixed values. Each
// test constructs its own forms, and the fixture's Window() turns a component into the handle that
// is queried. The text test checks the whole component tree twice, before and after the program
// changes some texts. The last test runs the dialog modally, driven by posted messages, and then
// checks the list, the field and the file written to a temporary folder.
LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  // A window that was never given a font answers WM_GETFONT with null. GetObjectW then fills in
  // nothing and the zeroed structure comes back, so the callers' face and height checks fail.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

using MainWindowWin32Test = Win32UiTest;

// The text a component's window should show: a field's text, anything else's caption.
std::string ComponentText(const Control& control) {
  // The casts are unchecked, so Kind() has to agree with the control's real class.
  switch (control.Kind()) {
    case ComponentKind::kForm:
      return static_cast<const Form&>(control).Caption();
    case ComponentKind::kEdit:
      return static_cast<const Edit&>(control).Text();
    default:
      return testing::CaptionOf(control);
  }
}

class WindowTextTest : public Win32UiTest {
 protected:
  // Every window of `form` that shows a text (the form's title, buttons, check boxes, labels,
  // frames, fields) shows the one its component holds.
  void ExpectEachWindowShowsItsComponent(Form& form);
};

void WindowTextTest::ExpectEachWindowShowsItsComponent(Form& form) {
  // The list grows while it is walked: the form, then its children, then theirs. push_back may
  // reallocate, hence an index and a fresh size() on each turn instead of iterators.
  std::vector<Control*> controls = {&form};
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (Control* child : controls[i]->Children()) controls.push_back(child);
  }
  for (Control* control : controls) {
    const ComponentKind kind = control->Kind();
    if (kind == ComponentKind::kImage || kind == ComponentKind::kMemo ||
        kind == ComponentKind::kListBox) {
      continue;  // they show pictures and lines, not one text
    }
    const std::string expected = ComponentText(*control);
    EXPECT_EQ(TextOf(Window(*control)), expected) << control->Name();
    // A button or box that lost its caption would agree with an empty window.
    if (kind == ComponentKind::kButton || kind == ComponentKind::kSpeedButton ||
        kind == ComponentKind::kCheckBox || kind == ComponentKind::kLabel) {
      // The form, frames and fields are left out because an empty text is legitimate there.
      EXPECT_FALSE(expected.empty()) << control->Name();
    }
  }
}

// In both languages, as made, and after the program has changed the title and the fields.
TEST_F(WindowTextTest, EachWindowShowsTheTextOfItsComponent) {
  for (const platform::Language language :
       {platform::Language::kJapanese, platform::Language::kEnglish}) {
    SCOPED_TRACE(language == platform::Language::kJapanese ? "Japanese" : "English");
    // Declared ahead of the forms so the language is already fixed while they are constructed and,
    // as locals are destroyed in reverse order, still fixed while they are destroyed.
    platform::FixedLanguage fixed(language);
    const platform::LanguageSeam::ScopedOverride use(fixed);
    app::MainWindow form;
    app::TargetCadDialog dialog;
    ExpectEachWindowShowsItsComponent(form);
    ExpectEachWindowShowsItsComponent(dialog);

    // The handles were already fetched by the first pass, so these changes have to reach existing
    // windows. The Japanese characters in the title and the path also show up a wrong conversion
    // between UTF-8 and the window's UTF-16.
    form.SetCaption("CAD Rectiq2 [ 図研 CAD ]");
    form.Edit1.SetText("4000 x 3000");
    form.Edit4.SetText("C:\\出力\\IMAGE\\20240102-030405.png");
    dialog.Edit1.SetText("GstarCAD");
    dialog.Edit2.SetText("Gcad.Application.24");
    form.Button7.SetCaption("Attach");
    ExpectEachWindowShowsItsComponent(form);
    ExpectEachWindowShowsItsComponent(dialog);
  }
}

TEST_F(MainWindowWin32Test, FixedTopmostWindowWithoutMaximiseBox) {
  app::MainWindow form;
  HWND window = Window(form);
  const LONG_PTR style = StyleOf(window);
  EXPECT_TRUE(ExStyleOf(window) & WS_EX_TOPMOST);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. A plain truth test would pass with a border
  // alone, so the masked value is compared with the whole constant.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
}

TEST_F(MainWindowWin32Test, TabKeySkipsTheFourTextFields) {
  app::MainWindow form;
  for (Edit* edit : {&form.Edit3, &form.Edit4, &form.Edit1, &form.Edit2}) {
    EXPECT_FALSE(StyleOf(Window(*edit)) & WS_TABSTOP) << edit->Name();
  }
  // The casts give the braced list one element type; pointers to different control classes would
  // not deduce.
  for (Control* control :
       {static_cast<Control*>(&form.Button4), static_cast<Control*>(&form.Button8),
        static_cast<Control*>(&form.CheckBox2)}) {
    EXPECT_TRUE(StyleOf(Window(*control)) & WS_TABSTOP) << control->Name();
  }
  // The two size fields are read-only and centred; the path fields accept typing.
  for (Edit* edit : {&form.Edit1, &form.Edit2}) {
    EXPECT_EQ(StyleOf(Window(*edit)) & (ES_READONLY | ES_CENTER), ES_READONLY | ES_CENTER);
  }
  EXPECT_FALSE(StyleOf(Window(form.Edit4)) & ES_READONLY);
  // This reads the memo's own style bit; IsWindowVisible would also say no merely because a parent
  // is hidden.
  EXPECT_FALSE(StyleOf(Window(form.Memo1)) & WS_VISIBLE);
}

TEST_F(MainWindowWin32Test, TahomaEightPointWithNinePointTextFields) {
  app::MainWindow form;
  HWND window = Window(form);
  // A point is 1/72 inch, and a negative lfHeight asks for character height, not cell height. At
  // 96 DPI, 8 points give 10.67, which MulDiv rounds to -11, and 9 points give -12; at 144 DPI
  // they are -16 and -18.
  const int eightPoint = -MulDiv(8, int(DpiOfWindow(window)), 72);
  const int ninePoint = -MulDiv(9, int(DpiOfWindow(window)), 72);
  for (Control* control :
       {static_cast<Control*>(&form.Button6), static_cast<Control*>(&form.CheckBox1),
        static_cast<Control*>(&form.Label1)}) {
    const LOGFONTW font = FontOf(Window(*control));
    EXPECT_STREQ(font.lfFaceName, L"Tahoma") << control->Name();
    EXPECT_EQ(font.lfHeight, eightPoint) << control->Name();
  }
  for (Edit* edit : {&form.Edit3, &form.Edit4, &form.Edit1, &form.Edit2}) {
    EXPECT_EQ(FontOf(Window(*edit)).lfHeight, ninePoint) << edit->Name();
  }
}

TEST_F(MainWindowWin32Test, HintedButtonsShowTheirTooltip) {
  app::MainWindow form;
  HWND window = Window(form);
  HWND tooltip = nullptr;
  // The tooltip is a top-level window, so it is looked for among the thread's windows and not
  // among the form's children. The lambda must capture nothing to serve as a callback, so the
  // result travels through the LPARAM.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM found) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(candidate, name, 32);
        if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(found) = candidate;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&tooltip));
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 5);

  struct Case {
    Button& button;
    const char* tip;
  };
  for (const Case& c : {Case{form.Button4, "ターゲット CAD を変更"},
                        Case{form.Button6, "画像と台形補正用のポリランを選択"},
                        Case{form.Button8, "台形補正後のファイルフォルダを開く"}}) {
    wchar_t text[128] = {};
    TTTOOLINFOW tool{};
    // The V2 size leaves out the structure's last member, which older common controls do not know;
    // they reject a larger cbSize.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window;
    // A tool is identified by hwnd and uId together: here the form and the button's own handle. If
    // no tool matches, the buffer stays empty and the comparison fails.
    tool.uId = reinterpret_cast<UINT_PTR>(Window(c.button));
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(platform::win32::Utf8FromWide(text), c.tip) << c.button.Name();
  }
}

using TargetCadDialogWin32Test = Win32UiTest;

TEST_F(TargetCadDialogWin32Test, DialogFrameFontsAndSpeedButtons) {
  app::TargetCadDialog dialog;
  HWND window = Window(dialog);
  EXPECT_TRUE(ExStyleOf(window) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(StyleOf(window) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  struct Case {
    Control& control;
    int characterHeight;
  };
  for (const Case& c : {Case{dialog.ListBox1, 13}, Case{dialog.Edit1, 13}, Case{dialog.Edit2, 13},
                        Case{dialog.Label1, 12}, Case{dialog.Label2, 12},
                        Case{dialog.SpeedButton1, 11}, Case{dialog.Button1, 11}}) {
    const LOGFONTW font = FontOf(Window(c.control));
    EXPECT_STREQ(font.lfFaceName, L"Tahoma") << c.control.Name();
    EXPECT_EQ(font.lfHeight, -Scaled(c.characterHeight, window)) << c.control.Name();
  }
  // Speed buttons never take the focus, so the Tab key does not stop at them.
  EXPECT_FALSE(StyleOf(Window(dialog.SpeedButton1)) & WS_TABSTOP);
}

TEST_F(TargetCadDialogWin32Test, EnterInTheProgIdFieldChangesTheEntryAndKeepsTheDialogOpen) {
  const platform::TempFolder temporary;
  const std::filesystem::path& folder = temporary.Path();
  // The program's location is moved into the temporary folder before the dialog exists, so the
  // list file read at the end belongs to this test alone.
  platform::FixedExecutableLocation executable{
      platform::Utf8FromPath(folder / platform::PathFromUtf8("rectiq.exe"))};
  platform::ExecutableLocationSeam::ScopedOverride useExecutable{executable};

  app::TargetCadDialog dialog;
  dialog.ListBox1.SetItems({"AutoCAD\tAutoCAD.Application", "BricsCAD\tBricscadApp"});
  // Index 1 is the BricsCAD entry, the one meant to change; the AutoCAD entry must come through
  // untouched.
  dialog.ListBox1.SetItemIndex(1);
  dialog.ListBox1Click(&dialog.ListBox1);
  dialog.Edit2.SetText("BricscadApp.AcadApplication");

  HWND cancel = Window(dialog.Button2);
  HWND progId = Window(dialog.Edit2);
  bool openAfterEnter = false;
  // The dialog's own handler is copied before it is replaced. The wrapper calls it first, records
  // whether the dialog is still open, and only then queues a click on Button2 so that ShowModal
  // can return. Posting lets the key handling finish before the dialog closes.
  const KeyPressEvent keyPress = dialog.Edit2.OnKeyPress;
  dialog.Edit2.OnKeyPress = [&](Component* sender, char32_t& key) {
    keyPress(sender, key);
    openAfterEnter = dialog.Visible() && dialog.GetModalResult() == ModalResult::kNone;
    PostMessageW(cancel, BM_CLICK, 0, 0);
  };
  // The key as the keyboard sends it: through the dialog keys, which must let the field have it.
  PostMessageW(progId, WM_KEYDOWN, VK_RETURN, 1);
  // ShowModal blocks, so the key was queued beforehand for its message loop to pick up. kCancel
  // shows that the queued click ended the dialog, not Enter.
  EXPECT_EQ(dialog.ShowModal(), ModalResult::kCancel);

  EXPECT_TRUE(openAfterEnter);
  EXPECT_THAT(dialog.ListBox1.Items(),
              ElementsAre("AutoCAD\tAutoCAD.Application", "BricsCAD\tBricscadApp.AcadApplication"));
  EXPECT_EQ(TextOf(progId), "BricscadApp.AcadApplication");
  // Binary mode keeps the CR LF pairs that text mode would turn into single newlines. A missing
  // file reads as an empty string and fails the comparison.
  std::ifstream list(folder / "TargetCAD_APIVersion.txt", std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(list), {}};
  EXPECT_EQ(written, "AutoCAD\tAutoCAD.Application\r\nBricsCAD\tBricscadApp.AcadApplication\r\n");
}

}  // namespace
}  // namespace rectiq::ui::win32
