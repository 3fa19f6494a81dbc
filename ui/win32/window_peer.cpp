/*
 * Ties a child window to its component through a window property and keeps the two in step. Create
 * makes the window from the control's recipe, attaches and subclasses it, then applies the
 * component's state; later changes arrive one at a time through PropertyChanged and Apply.
 * Messages go the other way: SubclassProc finds the peer by the property and hands it the message.
 * The form's peer needs its window, DPI and tooltip first, because placement, fonts and hints are
 * taken from it.
 */
#include "ui/win32/window_peer.h"

#include <commctrl.h>

#include "platform/win32/wide_text.h"
#include "ui/application.h"
#include "ui/win32/dark_look.h"
#include "ui/win32/dpi.h"

namespace rectiq::ui::win32 {

using platform::win32::WideFromUtf8;

namespace {

constexpr UINT_PTR kSubclassId = 1;
// Control identifiers start above IDOK, IDCANCEL and the other dialog results, which the dialog
// keys send with no control behind them.
int nextControlId = 1000;

}  // namespace

// Called from a catch block, while the exception is still being handled. What the handler itself
// throws is swallowed, so nothing leaves this function.
void ReportError() {
  try {
    Application::Current().HandleException();
  } catch (...) {
  }
}

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

// The buffer has room for the terminating null, which the copied count leaves out. A failed or
// empty read gives an empty string.
std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(std::size_t(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(std::size_t(copied > 0 ? copied : 0));
  return text;
}

// ---------------------------------------------------------------------------------------------
// WindowPeer

WindowPeer::~WindowPeer() {
  if (window_.get()) {
    // Unlinked first: the messages that destroying the window sends must not reach a component
    // that is being destroyed.
    RemovePropW(window_.get(), kPeerProperty);
    window_.reset();
  }
}

WindowPeer* WindowPeer::FromHandle(HWND window) {
  return window ? static_cast<WindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr;
}

WindowPeer* WindowPeer::Of(const Component& component) {
  return dynamic_cast<WindowPeer*>(component.GetPeer());
}

void WindowPeer::Attach(HWND window) {
  window_.reset(window);
  SetPropW(window, kPeerProperty, this);
}

void WindowPeer::Detach() {
  if (window_.get()) RemovePropW(window_.get(), kPeerProperty);
  // Already destroyed: nothing to give back.
  window_.release();
}

// ---------------------------------------------------------------------------------------------
// ControlHost

HFONT ControlHost::FontOf(const Font& font) {
  // Before the form has a window its DPI is 0 and the system's is used. The DPI is part of the
  // key, so fonts of two DPIs are kept apart.
  const UINT dpi = dpi_ ? dpi_ : SystemDpi();
  auto key = std::make_tuple(font.name, font.size, font.height, dpi);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.get();

  LOGFONTW logFont{};
  if (font.size > 0) {
    // A point is 1/72 inch: 8 points at 96 DPI are 10.67 pixels, rounded to 11. The negative sign
    // asks for character height instead of cell height.
    logFont.lfHeight = -MulDiv(font.size, int(dpi), 72);
  } else if (font.height > 0) {
    // A character height (the cell without its internal leading), as a negative height asks.
    logFont.lfHeight = -ScaleToDpi(font.height, dpi);
  } else {
    logFont.lfHeight = -MulDiv(8, int(dpi), 72);
  }
  logFont.lfWeight = FW_NORMAL;
  // Any character set: the system's font linking supplies the Japanese glyphs Tahoma lacks.
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfQuality = DEFAULT_QUALITY;
  const std::wstring name = WideFromUtf8(font.name.empty() ? "Tahoma" : font.name);
  lstrcpynW(logFont.lfFaceName, name.c_str(), LF_FACESIZE);
  UniqueFont created(CreateFontIndirectW(&logFont));
  HFONT result = created.get();
  // The stock font belongs to the system, so it stays out of the map of owned fonts, and the next
  // call tries to create the font again.
  if (!result) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts_.emplace(std::move(key), std::move(created));
  return result;
}

// ---------------------------------------------------------------------------------------------
// ControlPeer

ControlHost* ControlPeer::Form() const {
  ui::Form* form = GetControl().ParentForm();
  return form ? dynamic_cast<ControlHost*>(form->GetPeer()) : nullptr;
}

HWND ControlPeer::HandleNeeded() {
  if (window_.get()) return window_.get();
  ControlHost* form = Form();
  if (!form) return nullptr;
  form->HandleNeeded();
  // A control added after its form's windows were made has none yet.
  if (!window_ && form->Handle()) Create(*form);
  return window_.get();
}

// Without a window there is nothing to update. If the form has one, Create reads the component's
// present state, this change included; otherwise the state waits until the form's windows are
// made.
void ControlPeer::PropertyChanged(Property property) {
  if (!window_.get()) {
    ControlHost* form = Form();
    if (form && form->Handle()) Create(*form);
    return;
  }
  Apply(property);
}

void ControlPeer::Create(ControlHost& form) {
  const WindowRecipe recipe = Recipe();
  DWORD style = WS_CHILD | recipe.style;
  if (TakesTabStop()) style |= WS_TABSTOP;
  // Starts hidden and without a size; the calls below place it and show it once it has its font.
  HWND window = CreateWindowExW(
      recipe.exStyle, recipe.className, recipe.text.c_str(), style, 0, 0, 0, 0, form.Handle(),
      reinterpret_cast<HMENU>(INT_PTR{nextControlId++}), Instance(), nullptr);
  if (!window) {
    throw WindowError("cannot create the window of " + GetControl().Name() + " (error " +
                      std::to_string(GetLastError()) + ")");
  }
  Attach(window);
  SetWindowSubclass(window, SubclassProc, kSubclassId, 0);
  // Last among its siblings, so that the Tab key visits the controls in the order they were
  // made, as in a dialog.
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UseDarkControlTheme(window, host_.Look().Dark());
  // The font goes first because an override of Placement may measure text with it.
  ApplyFont();
  Relayout();
  ApplyVisibleAndEnabled();
  ApplyTool();
  // The state that has no place in the window's creation parameters.
  for (const Property property :
       {Property::kChecked, Property::kItems, Property::kLines, Property::kScrollBars}) {
    Apply(property);
  }
}

RECT ControlPeer::Placement() const {
  // The controls of a group box are windows of the form; the group box's place is their origin.
  int left = 0;
  int top = 0;
  for (const Control* parent = GetControl().Parent();
       parent && parent->Kind() != ComponentKind::kForm; parent = parent->Parent()) {
    // A control at left 10 in a group box at left 20 starts at 30 in the form, which is 45 at 144
    // DPI.
    left += parent->Left();
    top += parent->Top();
  }
  const platform::PixelRect& bounds = GetControl().GetBounds();
  left += bounds.left;
  top += bounds.top;
  const ControlHost* form = Form();
  const UINT dpi = form && form->Dpi() ? form->Dpi() : kDesignDpi;
  // Edges scaled, not sizes: controls that touch at 96 DPI still touch.
  return {ScaleToDpi(left, dpi), ScaleToDpi(top, dpi), ScaleToDpi(left + bounds.width, dpi),
          ScaleToDpi(top + bounds.height, dpi)};
}

void ControlPeer::Relayout() {
  if (!window_.get()) return;
  const RECT rect = Placement();
  SetWindowPos(window_.get(), nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlPeer::ApplyFont() {
  ControlHost* form = Form();
  if (!window_ || !form) return;
  SendMessageW(window_.get(), WM_SETFONT,
               reinterpret_cast<WPARAM>(form->FontOf(GetControl().EffectiveFont())), TRUE);
}

void ControlPeer::ApplyVisibleAndEnabled() {
  if (!window_.get()) return;
  // A hidden or disabled group box hides or disables what it holds.
  bool visible = true;
  bool enabled = true;
  // The walk ends below the form, whose own visible and enabled state Windows already applies to
  // its child windows.
  for (const Control* control = &GetControl(); control && control->Kind() != ComponentKind::kForm;
       control = control->Parent()) {
    visible = visible && control->Visible();
    enabled = enabled && control->Enabled();
  }
  EnableWindow(window_.get(), enabled);
  ShowWindow(window_.get(), visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void ControlPeer::ApplyTool() {
  ControlHost* form = Form();
  if (!window_ || !form || !form->Tooltip()) return;
  const Control& control = GetControl();
  std::wstring text = WideFromUtf8(control.Hint());
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = form->Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(window_.get());
  tool.lpszText = text.data();
  // The flag tells which message the tooltip needs: a first hint is added, a changed one updated,
  // and an emptied or switched-off one removed. Adding twice would register the same window again.
  if (control.ShowHint() && !text.empty()) {
    SendMessageW(form->Tooltip(), toolAdded_ ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                 reinterpret_cast<LPARAM>(&tool));
    toolAdded_ = true;
  } else if (toolAdded_) {
    SendMessageW(form->Tooltip(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    toolAdded_ = false;
  }
}

void ControlPeer::ApplyStyleBit(DWORD bit, bool on) {
  const LONG_PTR style = GetWindowLongPtrW(window_.get(), GWL_STYLE);
  const LONG_PTR wanted = on ? (style | LONG_PTR(bit)) : (style & ~LONG_PTR(bit));
  if (wanted == style) return;
  SetWindowLongPtrW(window_.get(), GWL_STYLE, wanted);
  InvalidateRect(window_.get(), nullptr, TRUE);
}

void ControlPeer::Apply(Property property) {
  switch (property) {
    case Property::kBounds:
      Relayout();
      // Controls in a group box are sibling windows of it, so moving its window does not move
      // them.
      ForEachDescendant(GetControl(), [](ControlPeer& peer) { peer.Relayout(); });
      break;
    case Property::kVisible:
    case Property::kEnabled:
      ApplyVisibleAndEnabled();
      ForEachDescendant(GetControl(), [](ControlPeer& peer) { peer.ApplyVisibleAndEnabled(); });
      break;
    case Property::kHint:
      ApplyTool();
      break;
    case Property::kTabStop:
      ApplyStyleBit(WS_TABSTOP, TakesTabStop());
      break;
    case Property::kFont:
      ApplyFont();
      Relayout();
      ForEachDescendant(GetControl(), [](ControlPeer& peer) {
        peer.ApplyFont();
        peer.Relayout();
      });
      break;
    default:
      break;
  }
}

HBRUSH ControlPeer::ControlColor(HDC dc) {
  const Palette& look = host_.Look();
  // A null brush tells the form to leave the message to the default colours.
  if (!look.Dark()) return nullptr;
  SetTextColor(dc, GetControl().Enabled() ? look.Color().text : look.Color().disabledText);
  SetBkColor(dc, look.Color().window);
  SetBkMode(dc, TRANSPARENT);
  return look.WindowBrush();
}

LRESULT ControlPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(window_.get(), message, wParam, lParam);
}

LRESULT CALLBACK ControlPeer::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR) {
  // The last message a window gets. The subclass and the link are removed before the default
  // handling, so the peer holds no handle to a dead window.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, SubclassProc, kSubclassId);
    if (WindowPeer* peer = FromHandle(window)) static_cast<ControlPeer*>(peer)->Detach();
    return DefSubclassProc(window, message, wParam, lParam);
  }
  auto* peer = static_cast<ControlPeer*>(FromHandle(window));
  if (!peer) return DefSubclassProc(window, message, wParam, lParam);
  try {
    return peer->ControlMessage(message, wParam, lParam);
  } catch (...) {
    ReportError();
    return 0;
  }
}
}  // namespace rectiq::ui::win32
