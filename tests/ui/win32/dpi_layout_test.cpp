// The tool's two windows at the DPI the system runs at: every control where its own design
// bounds (96 DPI) put it once scaled, inside its window, clear of its neighbours, its caption
// fitting, its font scaled. ctest runs these at 96, 144 and 192 DPI (cmake/wine-dpi-run.sh sets
// the Wine prefix's LogPixels around the run and passes the DPI in RECTIQ_EXPECTED_DPI).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/target_cad_dialog.h"
#include "platform/language.h"
#include "platform/win32/wide_text.h"
#include "tests/support/form_layout.h"
#include "tests/ui/win32/window_fixture.h"

namespace rectiq::ui::win32 {
namespace {

// Captions are drawn with some room on either side; a caption needs its text and this much.
constexpr int kCaptionMargin = 4;

struct PlacedControl {
  Control* control;
  RECT designed;  // edges at 96 DPI in the form's client area
  RECT placed;    // the window's rectangle in the form's client area
};

class DpiLayoutTest : public Win32UiTest {
 protected:
  void SetUp() override {
    Win32UiTest::SetUp();
    if (IsSkipped()) return;
    // As rectiq.exe's manifest declares it.
    using SetAwareness = BOOL(WINAPI*)(HANDLE);
    const auto set = reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set) set(reinterpret_cast<HANDLE>(-4));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (const char* dpi = std::getenv("RECTIQ_EXPECTED_DPI")) expectedDpi_ = UINT(std::atoi(dpi));
  }

  // Every control of the form that is shown, with its designed and its real place. A shown
  // control must have a shown window of its own.
  std::vector<PlacedControl> Controls(const Form& form) {
    std::vector<PlacedControl> controls;
    for (const testing::DesignedPlace& d : testing::DesignedPlaces(form)) {
      if (!testing::IsShown(*d.control)) continue;
      Control& control = const_cast<Control&>(*d.control);
      HWND window = backend.WindowOf(control);
      if (!window || !(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)) {
        ADD_FAILURE() << control.Name() << " is shown but has no shown window";
        continue;
      }
      const platform::PixelRect place = PlaceInForm(window);
      const platform::PixelRect& b = d.bounds;
      controls.push_back(
          {&control,
           {b.left, b.top, b.left + b.width, b.top + b.height},
           {place.left, place.top, place.left + place.width, place.top + place.height}});
    }
    return controls;
  }

  // The caption's text in the control's font, in pixels.
  static SIZE TextSize(HWND window, const std::string& text) {
    const HDC dc = GetDC(window);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const std::wstring wide = platform::win32::WideFromUtf8(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
  }

  void ExpectLaidOut(Form& form) {
    HWND window = Window(form);
    const UINT dpi = DpiOfWindow(window);
    if (expectedDpi_) {
      ASSERT_EQ(dpi, expectedDpi_) << "the window does not run at the DPI of the system";
    }
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, ScaleToDpi(form.ClientWidth(), dpi));
    EXPECT_EQ(client.bottom, ScaleToDpi(form.ClientHeight(), dpi));

    const std::vector<PlacedControl> controls = Controls(form);
    ASSERT_FALSE(controls.empty());
    for (const PlacedControl& c : controls) {
      SCOPED_TRACE(c.control->Name());
      const platform::PixelRect& b = c.control->GetBounds();
      EXPECT_EQ(c.placed.left, ScaleToDpi(c.designed.left, dpi));
      EXPECT_EQ(c.placed.top, ScaleToDpi(c.designed.top, dpi));
      if (b.width > 0 && b.height > 0) {
        EXPECT_EQ(c.placed.right, ScaleToDpi(c.designed.right, dpi));
        EXPECT_EQ(c.placed.bottom, ScaleToDpi(c.designed.bottom, dpi));
      } else {
        // Sized to its text.
        EXPECT_GT(c.placed.right, c.placed.left);
        EXPECT_GT(c.placed.bottom, c.placed.top);
      }
      // Inside the window.
      EXPECT_GE(c.placed.left, 0);
      EXPECT_GE(c.placed.top, 0);
      EXPECT_LE(c.placed.right, client.right);
      EXPECT_LE(c.placed.bottom, client.bottom);
      // The caption fits, at the control's scaled font.
      const std::string caption = testing::CaptionOf(*c.control);
      if (!caption.empty()) {
        const SIZE text = TextSize(backend.WindowOf(*c.control), caption);
        int room = c.placed.right - c.placed.left - ScaleToDpi(kCaptionMargin, dpi);
        if (c.control->Kind() == ComponentKind::kCheckBox) {
          room -= ScaleToDpi(GetSystemMetrics(SM_CXMENUCHECK), dpi) * 96 / int(SystemDpi());
        }
        if (c.control->Kind() == ComponentKind::kLabel) room += ScaleToDpi(kCaptionMargin, dpi);
        EXPECT_LE(text.cx, room) << caption << " is clipped";
        EXPECT_LE(text.cy, c.placed.bottom - c.placed.top) << caption << " is clipped";
      }
      // Clear of every other control, but for a frame and what it holds, and for neighbours
      // designed to overlap (the two path fields share a pixel row at 96 DPI).
      for (const PlacedControl& other : controls) {
        RECT overlap;
        if (other.control == c.control || testing::IsWithin(*c.control, *other.control) ||
            testing::IsWithin(*other.control, *c.control) ||
            IntersectRect(&overlap, &c.designed, &other.designed)) {
          continue;
        }
        EXPECT_FALSE(IntersectRect(&overlap, &c.placed, &other.placed))
            << "overlaps " << other.control->Name();
      }
    }
  }

  UINT expectedDpi_ = 0;
};

// Both windows in each language the tool speaks: the English words were chosen to fit the
// places the Japanese ones have.
constexpr platform::Language kLanguages[] = {platform::Language::kJapanese,
                                             platform::Language::kEnglish};

TEST_F(DpiLayoutTest, MainWindow) {
  for (const platform::Language language : kLanguages) {
    SCOPED_TRACE(language == platform::Language::kJapanese ? "Japanese" : "English");
    platform::FixedLanguage fixed(language);
    const platform::LanguageSeam::ScopedOverride use(fixed);
    app::MainWindow form;
    ExpectLaidOut(form);
  }
}

TEST_F(DpiLayoutTest, TargetCadDialog) {
  for (const platform::Language language : kLanguages) {
    SCOPED_TRACE(language == platform::Language::kJapanese ? "Japanese" : "English");
    platform::FixedLanguage fixed(language);
    const platform::LanguageSeam::ScopedOverride use(fixed);
    app::TargetCadDialog dialog;
    ExpectLaidOut(dialog);
  }
}

}  // namespace
}  // namespace rectiq::ui::win32
