/*
 * Supplies the colours of the dark and light looks and paints the parts that native controls do
 * not draw in dark colours. A Palette picks its colour set once, at construction, and the painting
 * functions read their colours from it. Title bars and control themes are switched through calls
 * on a window handle, apart from any Palette. Buttons are painted here in both looks, while the
 * peers ask for field and group frames only in the dark one.
 */
#include "ui/win32/dark_look.h"

#include <dwmapi.h>
#include <uxtheme.h>

namespace rectiq::ui::win32 {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 from Windows 10 20H1 on, 19 on the builds before it.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;

}  // namespace

Colors DarkColors() {
  return {
      .window = RGB(0x20, 0x20, 0x20),
      .field = RGB(0x2b, 0x2b, 0x2b),
      .text = RGB(0xe0, 0xe0, 0xe0),
      .disabledText = RGB(0x78, 0x78, 0x78),
      .buttonFace = RGB(0x33, 0x33, 0x33),
      .buttonHot = RGB(0x3e, 0x3e, 0x3e),
      .buttonPressed = RGB(0x4a, 0x4a, 0x4a),
      .border = RGB(0x55, 0x55, 0x55),
      .focusBorder = RGB(0x9a, 0x9a, 0x9a),
      .tooltip = RGB(0x2b, 0x2b, 0x2b),
  };
}

// GetSysColor answers for the moment of the call and a Palette stores the result, so its colours
// do not follow a later change of the system's by themselves.
Colors SystemColors() {
  return {
      .window = GetSysColor(COLOR_BTNFACE),
      .field = GetSysColor(COLOR_WINDOW),
      .text = GetSysColor(COLOR_WINDOWTEXT),
      .disabledText = GetSysColor(COLOR_GRAYTEXT),
      .buttonFace = GetSysColor(COLOR_BTNFACE),
      .buttonHot = GetSysColor(COLOR_BTNHIGHLIGHT),
      .buttonPressed = GetSysColor(COLOR_BTNSHADOW),
      .border = GetSysColor(COLOR_BTNSHADOW),
      .focusBorder = GetSysColor(COLOR_HIGHLIGHT),
      .tooltip = GetSysColor(COLOR_INFOBK),
  };
}

// Both brushes read colors_, and members are initialised in declaration order, so the class must
// declare colors_ ahead of them.
Palette::Palette(bool dark)
    : dark_(dark),
      colors_(dark ? DarkColors() : SystemColors()),
      window_(CreateSolidBrush(colors_.window)),
      field_(CreateSolidBrush(colors_.field)) {}

void UseDarkTitleBar(HWND window, bool dark) {
  const BOOL value = dark ? TRUE : FALSE;
  // The older attribute number is tried only when this one is refused, which spares a version
  // check; if both fail, the result is ignored.
  if (FAILED(DwmSetWindowAttribute(window, kImmersiveDarkMode, &value, sizeof value))) {
    DwmSetWindowAttribute(window, kImmersiveDarkModeBefore20H1, &value, sizeof value);
  }
}

void UseDarkControlTheme(HWND control, bool dark) {
  // A null name removes the override and gives the control its ordinary theme back.
  SetWindowTheme(control, dark ? L"DarkMode_Explorer" : nullptr, nullptr);
}

void UseClassicLook(HWND control) {
  SetWindowTheme(control, L"", L"");
}

namespace {

void FillWith(HDC dc, const RECT& rect, COLORREF color) {
  // ExtTextOut with ETO_OPAQUE fills without a brush to create and free.
  const COLORREF previous = SetBkColor(dc, color);
  // With no string, only the opaque rectangle is painted, in the background colour just set; its
  // right and bottom edges are excluded.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, previous);
}

// Four strips one pixel thick, all inside the rectangle: for 0, 0, 10, 5 the bottom strip is row 4
// and the right one column 9.
void Frame(HDC dc, const RECT& rect, COLORREF color) {
  FillWith(dc, {rect.left, rect.top, rect.right, rect.top + 1}, color);
  FillWith(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  FillWith(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, color);
  FillWith(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

}  // namespace

void DrawButton(const DRAWITEMSTRUCT& item, const std::wstring& caption, bool flat, bool hot,
                const Palette& palette) {
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // Windows sets ODS_NOFOCUSRECT while focus cues are hidden, so the mark waits until they are
  // shown.
  const bool focused = (item.itemState & ODS_FOCUS) != 0 && !(item.itemState & ODS_NOFOCUSRECT);
  const Colors& colors = palette.Color();
  const auto selectFont = SelectInto(dc, FontOfWindow(item.hwndItem));

  if (palette.Dark()) {
    const bool framed = !flat || hot || pressed;
    // The order gives the precedence: pressed overrides hot, and hot overrides the resting face. A
    // flat button at rest takes the window colour and no frame, so it blends into the form.
    COLORREF face = flat ? colors.window : colors.buttonFace;
    if (hot) face = colors.buttonHot;
    if (pressed) face = colors.buttonPressed;
    FillWith(dc, rect, face);
    if (framed) Frame(dc, rect, focused ? colors.focusBorder : colors.border);
  } else if (flat) {
    FillWith(dc, rect, colors.window);
    if (pressed) {
      DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
    } else if (hot) {
      DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
    }
  } else {
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  }

  // The edge and frame calls above carry no adjust flag and leave rect whole, so the caption is
  // centred on the full button; pressing shifts it one pixel right and down.
  RECT textRect = rect;
  if (pressed) OffsetRect(&textRect, 1, 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? colors.disabledText : colors.text);
  DrawTextW(dc, caption.c_str(), int(caption.size()), &textRect,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The dark look has already shown focus in its border colour. DrawFocusRect inverts pixels, so a
  // second call would erase it; the face is repainted first each time.
  if (focused && !palette.Dark()) {
    RECT focus = rect;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  }
}

// Must run after the default WM_NCPAINT handling, as the peers do, or the system's edge would
// cover this one.
void PaintFieldFrame(HWND control, const Palette& palette) {
  RECT window;
  GetWindowRect(control, &window);
  RECT client;
  GetClientRect(control, &client);
  // Brings the client corners into screen coordinates, the ones GetWindowRect uses, so that the
  // subtraction below gives the edge's thickness.
  MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // Only the sunken edge is ours; the scroll bars drawn inside it stay the system's.
  const int edgeX = client.left - window.left;
  const int edgeY = client.top - window.top;
  if (edgeX <= 0 || edgeY <= 0) return;
  // A whole-window DC has its origin at the window's corner, not the client area's, hence the
  // start at 0, 0.
  const RECT outer{0, 0, window.right - window.left, window.bottom - window.top};
  const UniqueWindowDc dc = DcOf(control, true);
  if (!dc) return;
  Frame(dc.get().dc, outer, palette.Color().border);
  // Fills the rest of the edge with the field colour: an edge two pixels thick gets one border
  // ring and one field ring.
  for (int inset = 1; inset < edgeX && inset < edgeY; ++inset) {
    const RECT inner{outer.left + inset, outer.top + inset, outer.right - inset,
                     outer.bottom - inset};
    Frame(dc.get().dc, inner, palette.Color().field);
  }
}

void PaintGroupFrame(HWND groupBox, HDC dc, const Palette& palette) {
  RECT rect;
  GetClientRect(groupBox, &rect);
  // The frame's top line sits half a text line down, where a caption would be centred on it.
  const auto selectFont = SelectInto(dc, FontOfWindow(groupBox));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // A text height of 16 puts the line at row 7. The peer draws the caption afterwards with an
  // opaque background, which interrupts the line behind the text.
  rect.top += metrics.tmHeight / 2 - 1;
  Frame(dc, rect, palette.Color().border);
}

}  // namespace rectiq::ui::win32
