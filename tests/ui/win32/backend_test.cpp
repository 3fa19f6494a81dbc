// The Windows backend with real windows: a property set on a component reaches its window, what
// a person does in the window comes back to the component and its handlers, the modal loop, the
// message pump, message boxes, window state and the topmost band, the image view's painting.

#include <windows.h>

#include <commctrl.h>
#include <imm.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/win32/window_fixture.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/win32/picture_view.h"

namespace rectiq::ui::win32 {
namespace {

using ::testing::ElementsAre;

// One control of each kind at fixed places inside a 300 x 200 client area. The controls are
// members, so they exist when the constructor body sets them up, and the tests reach them
// directly.
class TestForm : public Form {
 public:
  explicit TestForm(std::string name = "TestForm") : Form(std::move(name)) {
    SetBorder(BorderStyle::kSingle, {});
    SetClientSize(300, 200);
    SetFont({.name = "Tahoma", .size = 8});
    Go.SetBounds(10, 10, 80, 25);
    Go.SetCaption("Go");
    Mark.SetBounds(10, 40, 120, 17);
    Mark.SetCaption("Mark");
    Field.SetBounds(10, 60, 200, 22);
    List.SetBounds(10, 90, 200, 80);
    // Hidden from the start, so a test can check that its window exists without WS_VISIBLE.
    Log.SetVisible(false);
    View.SetBounds(220, 10, 40, 20);
    // All three flags on, as in the PictureRect calls with which the painting tests work out where
    // the picture lies.
    View.SetLayout(true, true, true);
  }
  Button Go{this, "Button1"};
  CheckBox Mark{this, "CheckBox1"};
  Edit Field{this, "Edit1"};
  ListBox List{this, "ListBox1"};
  Memo Log{this, "Memo1"};
  Image View{this, "Image1"};
};

// Closes through the modal results of its buttons; neither has a click handler.
class TestDialog : public Form {
 public:
  TestDialog() : Form("TestDialog") {
    SetBorder(BorderStyle::kDialog, {.systemMenu = true, .minimize = false, .maximize = false});
    SetClientSize(200, 100);
    SetPosition(FormPosition::kScreenCenter);
    Ok.SetBounds(10, 60, 75, 25);
    Ok.SetCaption("OK");
    Ok.SetModalResult(ModalResult::kOk);
    Cancel.SetBounds(100, 60, 75, 25);
    Cancel.SetCaption("Cancel");
    Cancel.SetModalResult(ModalResult::kCancel);
  }
  Button Ok{this, "Button1"};
  Button Cancel{this, "Button2"};
};

// Asks the list box window for its entries, not the component, so that a difference between the
// two shows up in a test.
std::vector<std::string> ListBoxItems(HWND list) {
  std::vector<std::string> items;
  const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXTLEN leaves out the closing null but LB_GETTEXT writes it. For "b\tB" the length is
    // 3, the buffer 4, and the resize below cuts it back to 3.
    std::wstring text(std::size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.size() - 1);
    items.push_back(platform::win32::Utf8FromWide(text));
  }
  return items;
}

TEST_F(Win32UiTest, PropertiesSetOnComponentsReachTheirWindows) {
  TestForm form;
  // The handle is taken before the properties change, so the setters below have to update a window
  // that exists already.
  HWND field = Window(form.Field);

  form.SetCaption("Caption 画像");
  EXPECT_EQ(TextOf(Window(form)), "Caption 画像");
  form.Go.SetCaption("補正画像をアタッチ");
  EXPECT_EQ(TextOf(Window(form.Go)), "補正画像をアタッチ");

  form.Field.SetText("C:\\画像\\a.png");
  EXPECT_EQ(TextOf(field), "C:\\画像\\a.png");
  form.Field.SetReadOnly(true);
  EXPECT_TRUE(StyleOf(field) & ES_READONLY);
  form.Field.SetTabStop(false);
  EXPECT_FALSE(StyleOf(field) & WS_TABSTOP);

  form.Mark.SetChecked(true);
  EXPECT_EQ(SendMessageW(Window(form.Mark), BM_GETCHECK, 0, 0), BST_CHECKED);
  form.Mark.SetChecked(false);
  EXPECT_EQ(SendMessageW(Window(form.Mark), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  form.Go.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(Window(form.Go)));
  form.Go.SetBounds(20, 30, 100, 40);
  // The component's numbers are not those of the window when the display is scaled, so the
  // expected place goes through Scaled for the form's window.
  const platform::PixelRect place = PlaceInForm(Window(form.Go));
  HWND formWindow = Window(form);
  EXPECT_EQ(place, (platform::PixelRect{Scaled(20, formWindow), Scaled(30, formWindow),
                                        Scaled(100, formWindow), Scaled(40, formWindow)}));

  form.Log.SetLines({"first", "二行目"});
  // A multi-line edit control breaks lines at carriage return and line feed, so the lines are
  // joined with both.
  EXPECT_EQ(TextOf(Window(form.Log)), "first\r\n二行目");
  EXPECT_FALSE(StyleOf(Window(form.Log)) & WS_VISIBLE);
  EXPECT_TRUE(StyleOf(Window(form.Log)) & ES_MULTILINE);
}

// Setting a window's text makes the edit control notify its parent just as typing does. The
// backend must tell the two apart, or the window's version of the text would overwrite the
// component's.
TEST_F(Win32UiTest, TextSetByTheProgramIsNotReportedBackAsTyping) {
  TestForm form;
  Window(form);
  int changes = 0;
  form.Field.OnChange = [&](Component*) { ++changes; };
  // Bytes that are no UTF-8 reach the window as U+FFFD; the field must not hand that back.
  form.Field.SetText("a\xff");
  EXPECT_EQ(form.Field.Text(), "a\xff");
  // One change, from SetText itself. An echo from the window would make it two and put U+FFFD in
  // place of the byte.
  EXPECT_EQ(changes, 1);
}

TEST_F(Win32UiTest, FieldsThatCloseTheInputMethodHaveNoneWhenFocused) {
  TestForm form;
  // Declared after the form, so it is destroyed before the form that owns it.
  Edit latin{&form, "Edit2"};
  latin.SetBounds(10, 180, 100, 22);
  latin.SetImeMode(ImeMode::kClose);
  form.Show();
  struct Case {
    Edit& edit;
    bool inputMethod;
  };
  // The ordinary field comes before and after the closed one, which shows that closing the input
  // method holds for one field and does not stay behind when the focus moves on.
  for (const Case& c : {Case{form.Field, true}, Case{latin, false}, Case{form.Field, true}}) {
    HWND field = Window(c.edit);
    SetFocus(field);
    // Checked first, because a field that did not get the focus would make the answer below
    // meaningless.
    ASSERT_EQ(GetFocus(), field);
    // Returns null when no input context is attached to the window; a context that was returned
    // has to be released again.
    HIMC context = ImmGetContext(field);
    EXPECT_EQ(context != nullptr, c.inputMethod) << c.edit.Name();
    if (context) ImmReleaseContext(field, context);
  }
}

TEST_F(Win32UiTest, ClicksOnButtonsAndCheckBoxesRunTheirHandlers) {
  TestForm form;
  int clicks = 0;
  form.Go.OnClick = [&](Component* sender) {
    EXPECT_EQ(sender, &form.Go);
    ++clicks;
  };
  std::vector<bool> marks;
  // Reads the mark inside the handler, so the component must have taken over the new state before
  // OnClick runs.
  form.Mark.OnClick = [&](Component*) { marks.push_back(form.Mark.Checked()); };

  // BM_CLICK acts as a press and release of the mouse button. SendMessageW returns only when it
  // has been handled, so the count can be checked without pumping messages.
  SendMessageW(Window(form.Go), BM_CLICK, 0, 0);
  SendMessageW(Window(form.Go), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2);

  SendMessageW(Window(form.Mark), BM_CLICK, 0, 0);
  SendMessageW(Window(form.Mark), BM_CLICK, 0, 0);
  SendMessageW(Window(form.Mark), BM_CLICK, 0, 0);
  EXPECT_THAT(marks, ElementsAre(true, false, true));
  EXPECT_TRUE(form.Mark.Checked());
}

TEST_F(Win32UiTest, TypedCharactersGoThroughTheKeyHandlerIntoTheText) {
  TestForm form;
  HWND field = Window(form.Field);
  std::vector<char32_t> seen;
  form.Field.OnKeyPress = [&](Component*, char32_t& key) {
    seen.push_back(key);
    if (key == U'x') key = 0;     // dropped
    if (key == U'b') key = U'B';  // replaced
  };
  int changes = 0;
  form.Field.OnChange = [&](Component*) { ++changes; };

  // wchar_t has 16 bits on Windows, so U+1F600 is sent as D83D and then DE00. Five messages must
  // give four key presses.
  for (const wchar_t unit : std::wstring(L"axb\U0001F600")) SendMessageW(field, WM_CHAR, unit, 0);

  // The character outside the basic plane arrives as two UTF-16 units and is seen whole.
  EXPECT_THAT(seen, ElementsAre(U'a', U'x', U'b', U'\U0001F600'));
  EXPECT_EQ(form.Field.Text(), "aB\xF0\x9F\x98\x80");
  EXPECT_EQ(TextOf(field), "aB\xF0\x9F\x98\x80");
  // The a, the B and the character beyond the basic plane each change the text once; the dropped x
  // changes nothing.
  EXPECT_EQ(changes, 3);
}

TEST_F(Win32UiTest, ListBoxShowsTheComponentsOrderAndReportsTheUsersSelection) {
  TestForm form;
  HWND list = Window(form.List);
  form.List.SetSorted(true);
  for (const char* item : {"b\tB", "C\tc", "a\tA"}) form.List.AddItem(item);
  // The component sorts without regard to case and the window follows. By character code, "C"
  // would have come first.
  EXPECT_THAT(ListBoxItems(list), ElementsAre("a\tA", "b\tB", "C\tc"));
  // A changed entry stays where it is until the list is sorted again; the window must not sort.
  form.List.SetItem(0, "z\tZ");
  EXPECT_THAT(ListBoxItems(list), ElementsAre("z\tZ", "b\tB", "C\tc"));
  // With LBS_SORT the control would choose positions itself, and its indexes would no longer match
  // the component's.
  EXPECT_FALSE(StyleOf(list) & LBS_SORT);

  form.List.SetItemIndex(2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);

  std::vector<int> selected;
  form.List.OnClick = [&](Component*) { selected.push_back(form.List.ItemIndex()); };
  RECT item;
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  // LB_GETITEMRECT answers in client coordinates, which are what a mouse message carries, so the
  // middle of item 1 can be used as it is.
  const LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  // The list box captures the mouse on the press and lets it go on the release, so the two
  // messages belong together.
  SendMessageW(list, WM_LBUTTONUP, 0, point);
  // One click reports once, and the handler already sees the new index 1 in place of the 2 set
  // before.
  EXPECT_THAT(selected, ElementsAre(1));
  EXPECT_EQ(form.List.ItemIndex(), 1);
}

// An item wider than the box can be scrolled into view; short items leave nothing to scroll.
TEST_F(Win32UiTest, ListBoxScrollsSidewaysAsFarAsItsWidestItem) {
  TestForm form;
  HWND list = Window(form.List);
  RECT client;
  GetClientRect(list, &client);
  // The width in pixels up to which the list box lets itself be scrolled. It is compared with the
  // client width: below it there is nothing to scroll.
  const auto extent = [&] { return int(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0)); };

  form.List.AddItem("a\tA");
  EXPECT_LT(extent(), client.right);

  const std::string entry = "GstarCAD 2025 Professional\tGCAD.Application.25.ProfessionalEdition";
  form.List.AddItem(entry);
  const int longExtent = extent();
  EXPECT_GT(longExtent, client.right);
  // Every character, the part after the tab included, lies within the extent.
  form.List.AddItem(entry + "WWWW");
  // The four letters are added behind the tab, so the extent grows only if that part of the entry
  // is measured too.
  EXPECT_GT(extent(), longExtent);
  form.List.ClearItems();
  // The extent must fall again with the entries, or an empty list could still be scrolled.
  EXPECT_LT(extent(), client.right);
}

TEST_F(Win32UiTest, FormsBoundsAreTheWindowsOuterRectangleBothWays) {
  TestForm form;
  form.SetBounds(100, 120, form.Width(), form.Height());
  HWND window = Window(form);
  RECT rect;
  GetWindowRect(window, &rect);
  // The form's bounds include the frame and title bar, as GetWindowRect does.
  EXPECT_EQ(form.GetBounds(),
            (platform::PixelRect{100, 120, rect.right - rect.left, rect.bottom - rect.top}));
  RECT client;
  GetClientRect(window, &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  EXPECT_EQ(client.right, Scaled(300, window));
  EXPECT_EQ(client.bottom, Scaled(200, window));

  // Moved by the user: the settings file and the next showing see where it went.
  SetWindowPos(window, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // No setter was called with 40 or 50, so these values can only have come back from the window.
  EXPECT_EQ(form.Left(), 40);
  EXPECT_EQ(form.Top(), 50);
}

TEST_F(Win32UiTest, WindowStateAndTopmostBandReachTheWindow) {
  TestForm form;
  form.Show();
  HWND window = Window(form);
  EXPECT_TRUE(IsWindowVisible(window));

  // Each step is checked on the window itself through IsIconic, not by asking the form what it was
  // told.
  form.SetWindowState(WindowState::kMinimized);
  EXPECT_TRUE(IsIconic(window));
  form.SetWindowState(WindowState::kNormal);
  EXPECT_FALSE(IsIconic(window));

  // Minimised by the user: the form knows, so that restoring it later does restore the window.
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_EQ(form.GetWindowState(), WindowState::kMinimized);
  form.SetWindowState(WindowState::kNormal);
  EXPECT_FALSE(IsIconic(window));

  form.SetTopmost(true);
  // WS_EX_TOPMOST is read from the window, since Windows sets and clears it as the window enters
  // and leaves the topmost band.
  EXPECT_TRUE(ExStyleOf(window) & WS_EX_TOPMOST);
  form.SetTopmost(false);
  EXPECT_FALSE(ExStyleOf(window) & WS_EX_TOPMOST);

  form.Hide();
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(Win32UiTest, ModalDialogDisablesItsOwnerUntilItCloses) {
  Application application;
  // The first form created becomes the application's main form, and its window is the one expected
  // as the dialog's owner below.
  auto& main = application.CreateForm<TestForm>("Main");
  auto& dialog = application.CreateForm<TestDialog>();
  main.Show();
  HWND mainWindow = Window(main);

  struct Case {
    const char* how;
    ModalResult expected;
  };
  for (const Case& c :
       {Case{"OK button", ModalResult::kOk}, Case{"Cancel button", ModalResult::kCancel},
        Case{"close box", ModalResult::kCancel}}) {
    SCOPED_TRACE(c.how);
    // Both start at the wrong value, so the checks after ShowModal fail if OnShow never ran.
    HWND owner = nullptr;
    bool ownerEnabled = true;
    // Set anew in each round because it captures that round's variables. It runs when the dialog
    // is up and the modal loop has yet to handle the posted message, so the message must be
    // posted: ShowModal does not return until something closes the dialog.
    dialog.OnShow = [&](Component*) {
      HWND window = Window(dialog);
      owner = GetWindow(window, GW_OWNER);
      // The owner must be disabled by the time OnShow runs, not only once the loop has begun.
      ownerEnabled = IsWindowEnabled(mainWindow);
      // Posted: acted on by the dialog's own modal loop.
      if (std::string(c.how) == "OK button") PostMessageW(Window(dialog.Ok), BM_CLICK, 0, 0);
      if (std::string(c.how) == "Cancel button") {
        PostMessageW(Window(dialog.Cancel), BM_CLICK, 0, 0);
      }
      if (std::string(c.how) == "close box") PostMessageW(window, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(dialog.ShowModal(), c.expected);
    EXPECT_EQ(owner, mainWindow);
    EXPECT_FALSE(ownerEnabled);
    // Enabled again after each way of closing; a main window left disabled would take no more
    // input.
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    // Closing hides the dialog, and the next round shows the same form again.
    EXPECT_FALSE(IsWindowVisible(Window(dialog)));
  }
}

TEST_F(Win32UiTest, ProcessMessagesDispatchesWhatIsWaiting) {
  TestForm form;
  int clicks = 0;
  form.Go.OnClick = [&](Component*) { ++clicks; };
  // Posted messages wait in the thread's queue, so the count is still 0 until the pump runs. A
  // single call then has to handle both.
  PostMessageW(Window(form.Go), BM_CLICK, 0, 0);
  PostMessageW(Window(form.Go), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 0);
  backend.ProcessMessages();
  EXPECT_EQ(clicks, 2);
}

TEST_F(Win32UiTest, ErrorFromAHandlerIsShownWithTheTitleAndTheToolRunsOn) {
  Application application;
  application.SetTitle("CAD Rectiq2");
  TestForm form;
  form.Go.OnClick = [](Component*) { throw std::runtime_error("ポリラインが壊れています"); };
  int marks = 0;
  form.Mark.OnClick = [&](Component*) { ++marks; };
  // Must be in place before the click: a message box waits for an answer, and SendMessageW would
  // not return until it got one.
  MessageBoxAnswerer answerer;

  SendMessageW(Window(form.Go), BM_CLICK, 0, 0);
  // The second control is clicked after the error, to show that messages still reach their
  // handlers.
  SendMessageW(Window(form.Mark), BM_CLICK, 0, 0);

  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].text, "ポリラインが壊れています");
  EXPECT_EQ(answerer.boxes[0].caption, "CAD Rectiq2");
  EXPECT_EQ(marks, 1);
}

TEST_F(Win32UiTest, StylesApartFromTheDarkOneAreRefused) {
  // The refusal comes before the dark style is applied, so the next check shows that a refused
  // style changes nothing.
  EXPECT_THROW(backend.ApplyStyle("Windows10 Light"), StyleError);
  EXPECT_FALSE(backend.Look().Dark());
  backend.ApplyStyle("Windows10 Dark");
  EXPECT_TRUE(backend.Look().Dark());

  // The fields ask their form for colours; the dark look answers with its own.
  TestForm form;
  HWND formWindow = Window(form);
  // The message needs a device context to set colours in, and one in memory is enough as nothing
  // is drawn.
  HDC dc = CreateCompatibleDC(nullptr);
  // A parent answers WM_CTLCOLOREDIT with the brush for the field's background and sets the text
  // colour in the device context it was given. The test reads both results.
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(formWindow, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(Window(form.Field))));
  LOGBRUSH colour{};
  ASSERT_NE(brush, nullptr);
  // A brush handle does not tell its colour, so its description is fetched.
  GetObjectW(brush, sizeof colour, &colour);
  EXPECT_EQ(colour.lbColor, DarkColors().field);
  EXPECT_EQ(GetTextColor(dc), DarkColors().text);
  DeleteDC(dc);
}

// Pure arithmetic that needs no window, hence TEST without the fixture.
TEST(PictureRectTest, FitsKeepingTheAspectRatioCentred) {
  struct Case {
    int pictureWidth, pictureHeight, viewWidth, viewHeight;
    bool stretch, proportional, center;
    RECT expected;
  };
  // Traced for 100 x 300 in 320 x 315: full width would need a height of 960, so the height
  // becomes 315 and the width 105; the left edge is (320 - 105) / 2 = 107, rounded down, and the
  // right edge 212. For 300 x 100 in 90 x 20, width 90 needs height 30, so it ends as 60 x 20 with
  // 15 free on each side.
  const Case cases[] = {
      // Wide picture in a square view: full width, centred vertically.
      {400, 200, 320, 320, true, true, true, {0, 80, 320, 240}},
      // Tall picture: full height, centred horizontally.
      {100, 300, 320, 315, true, true, true, {107, 0, 212, 315}},
      // A small picture is enlarged when stretching.
      {10, 10, 320, 315, true, true, true, {2, 0, 317, 315}},
      // Width decides first, then the height is bounded: 3:1 in a 90 x 20 view.
      {300, 100, 90, 20, true, true, true, {15, 0, 75, 20}},
      // Not proportional: the view is filled.
      {10, 40, 320, 315, true, false, true, {0, 0, 320, 315}},
      // Not stretched, fits: natural size at the top-left.
      {10, 20, 320, 315, false, true, false, {0, 0, 10, 20}},
      // Not stretched, too big, proportional: shrunk.
      {640, 315, 320, 315, false, true, false, {0, 0, 320, 157}},
  };
  for (const Case& c : cases) {
    const RECT rect = PictureRect(c.pictureWidth, c.pictureHeight, c.viewWidth, c.viewHeight,
                                  c.stretch, c.proportional, c.center);
    EXPECT_EQ(
        std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
        std::vector<LONG>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << c.pictureWidth << "x" << c.pictureHeight << " in " << c.viewWidth << "x" << c.viewHeight;
  }
}

TEST_F(Win32UiTest, ImageViewPaintsItsPictureScaledToFitOverTheBackground) {
  TestForm form;
  engine::Raster picture(2, 2);  // left column red, right column blue
  for (int y = 0; y < 2; ++y) {
    // SetPixel takes blue, green, red, so 0, 0, 255 is red.
    picture.SetPixel(0, y, 0, 0, 255);
    picture.SetPixel(1, y, 255, 0, 0);
  }
  form.View.SetPicture(picture);
  form.Show();
  HWND view = Window(form.View);
  UpdateWindow(view);

  RECT client;
  GetClientRect(view, &client);
  // The view is twice as wide as high and the picture is square, so it fills the height and leaves
  // a strip of background on either side.
  const RECT dest = PictureRect(2, 2, client.right, client.bottom, true, true, true);
  HDC dc = GetDC(view);
  const int middle = client.bottom / 2;
  const COLORREF outside = GetPixel(dc, dest.left / 2, middle);
  // The right edge is exclusive, so left + 2 and right - 3 are both the third pixel inside the
  // picture. They lie away from the middle, where enlarging may mix the two colours, and the
  // limits of 200 and 60 leave room for a little mixing.
  const COLORREF left = GetPixel(dc, dest.left + 2, middle);
  const COLORREF right = GetPixel(dc, dest.right - 3, middle);
  ReleaseDC(view, dc);
  // No style has been applied in this test, so the background is the system's button face colour.
  EXPECT_EQ(outside, GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(GetRValue(left), 200);
  EXPECT_LT(GetBValue(left), 60);
  EXPECT_GT(GetBValue(right), 200);
  EXPECT_LT(GetRValue(right), 60);
}

// A photograph-sized picture in a small view: left half a one-pixel black and white
// checkerboard, right half blue.
engine::Raster CheckersAndBlue(int width, int height) {
  engine::Raster picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Black where x + y is even: (0, 0) is black, (1, 0) and (0, 1) are white.
      const std::uint8_t grey = (x + y) % 2 ? 255 : 0;
      if (x < width / 2) {
        picture.SetPixel(x, y, grey, grey, grey);
      } else {
        picture.SetPixel(x, y, 255, 0, 0);
      }
    }
  }
  return picture;
}

COLORREF ViewPixel(HWND view, int x, int y) {
  // Has a waiting paint message handled at once; without it the pixel could still come from before
  // the last change.
  UpdateWindow(view);
  HDC dc = GetDC(view);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(view, dc);
  return colour;
}

TEST_F(Win32UiTest, ImageViewShrinksALargePictureByAveragingAndRefitsWhenResized) {
  TestForm form;
  form.View.SetPicture(CheckersAndBlue(400, 200));
  form.Show();
  HWND view = Window(form.View);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    // 40 x 20 and 80 x 40 have the picture's 2:1 shape. Without display scaling a view pixel
    // covers 10 x 10 picture pixels in the first round and 5 x 5 in the second. The second round
    // also checks that the picture is fitted again after a resize.
    form.View.SetBounds(220, 10, 40 * scale, 20 * scale);
    RECT client;
    GetClientRect(view, &client);
    const RECT dest = PictureRect(400, 200, client.right, client.bottom, true, true, true);
    const int middle = (dest.top + dest.bottom) / 2;
    // The checkerboard averages to grey, where sampling would give black or white.
    const COLORREF checkers = ViewPixel(view, dest.left + 3, middle);
    for (const int channel : {GetRValue(checkers), GetGValue(checkers), GetBValue(checkers)}) {
      // A 5 x 5 block holds 12 or 13 white pixels, which averages to about 122 or 133, well within
      // 24 of 128. Plain sampling gives 0 or 255.
      EXPECT_NEAR(channel, 128, 24);
    }
    // The blue half reaches the right edge of the new size.
    const COLORREF blue = ViewPixel(view, dest.right - 2, middle);
    EXPECT_GT(GetBValue(blue), 200);
    EXPECT_LT(GetRValue(blue), 60);
  }
}

TEST_F(Win32UiTest, ImageViewAtNaturalSizeShowsTheTopLeftPixelForPixel) {
  TestForm form;
  form.View.SetPicture(CheckersAndBlue(400, 200));
  // With the three flags off the picture is neither scaled nor centred, so the view shows only its
  // top left part.
  form.View.SetLayout(false, false, false);
  form.Show();
  HWND view = Window(form.View);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{7, 4}}) {
    // The same rule as in CheckersAndBlue, so (7, 4) with the sum 11 is white. The comparison is
    // exact because no averaging may take place, and a shift by one pixel would swap black and
    // white.
    const COLORREF expected = (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    EXPECT_EQ(ViewPixel(view, x, y), expected) << x << "," << y;
  }
}

}  // namespace
}  // namespace rectiq::ui::win32
