#pragma once
// The look of the windows: the dark style ("Windows10 Dark") or the system's own colours.
// Where the system offers a dark theme (Windows 10 1809 and later) the title bar and the
// controls' scroll bars use it; the colours of backgrounds, text, fields, buttons and frames are
// painted by us, so that every system, Wine included, shows the same dark look.

#include <windows.h>

#include <string>

#include "ui/win32/gdi_owners.h"

namespace rectiq::ui::win32 {

inline constexpr const char* kDarkStyleName = "Windows10 Dark";

struct Colors {
  COLORREF window;  // form background
  COLORREF field;   // edits and list boxes
  COLORREF text;
  COLORREF disabledText;
  COLORREF buttonFace;
  COLORREF buttonHot;
  COLORREF buttonPressed;
  COLORREF border;
  COLORREF focusBorder;
  COLORREF tooltip;
};

Colors DarkColors();
Colors SystemColors();

// The colours of one look with their brushes.
class Palette {
 public:
  explicit Palette(bool dark);
  bool Dark() const { return dark_; }
  const Colors& Color() const { return colors_; }
  HBRUSH WindowBrush() const { return window_.get(); }
  HBRUSH FieldBrush() const { return field_.get(); }

 private:
  bool dark_;
  Colors colors_;
  UniqueBrush window_;
  UniqueBrush field_;
};

// Asks for the dark title bar where the system has one; ignored elsewhere.
void UseDarkTitleBar(HWND window, bool dark);
// The system's dark theme for a control (scroll bars, tooltips) where the system has one.
void UseDarkControlTheme(HWND control, bool dark);
// Draws the control as the system's classic look does, so that the colours we give it through
// WM_CTLCOLOR* are honoured (themed check boxes ignore them).
void UseClassicLook(HWND control);

// Paints an owner-drawn push button (flat: a speed button, framed only while the mouse is over
// it or it is pressed).
void DrawButton(const DRAWITEMSTRUCT& item, const std::wstring& caption, bool flat, bool hot,
                const Palette& palette);
// Paints the one-pixel frame of an edit or list box over its sunken client edge.
void PaintFieldFrame(HWND control, const Palette& palette);
// Paints a group box's frame (no caption) in the dark look.
void PaintGroupFrame(HWND groupBox, HDC dc, const Palette& palette);

}  // namespace rectiq::ui::win32
