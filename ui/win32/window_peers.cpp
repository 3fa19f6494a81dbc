/*
 * Gives each component a real window and carries changes both ways between them. The form's peer
 * creates its window, then its tooltip, then the controls; each control peer subclasses its
 * window, and all find their peer through a window property. Component changes enter by
 * PropertyChanged and are written to the window by Apply. User actions reach the form as messages,
 * which it passes to the control's Command, DrawItem or ControlColor. Flags such as reporting_ and
 * settingText_ stop a change from echoing back to the side that made it.
 */
#include "ui/win32/window_peers.h"

#include <commctrl.h>
#include <imm.h>

#include <stdexcept>
#include <utility>

#include "platform/scoped_flag.h"
#include "platform/win32/wide_text.h"
#include "ui/application.h"
#include "ui/win32/backend.h"
#include "ui/win32/dark_look.h"
#include "ui/win32/dpi.h"

namespace rectiq::ui::win32 {

using platform::win32::Utf8FromWide;
using platform::win32::WideFromUtf8;

namespace {

constexpr const wchar_t* kPeerProperty = L"Rectiq.Peer";
constexpr const wchar_t* kFormClass = L"RectiqForm";
constexpr const wchar_t* kImageViewClass = L"RectiqImageView";
constexpr UINT_PTR kSubclassId = 1;
// Control identifiers start above IDOK, IDCANCEL and the other dialog results, which the dialog
// keys send with no control behind them.
int nextControlId = 1000;

// An error that a window procedure's work lets out goes to the application's default handling:
// nothing may be thrown through the system's code that called the window procedure.
void ReportError() {
  // The callers are catch blocks, so the exception is still current here. If the handler throws in
  // turn, the second exception is dropped, because a window procedure must return normally to the
  // system.
  try {
    Application::Current().HandleException();
  } catch (...) {
  }
}

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

// GetWindowTextLengthW does not count the terminating null, hence the extra unit. The reported
// length may also exceed the real one, so the string is cut to the count copied; a failed read
// gives an empty string.
std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(std::size_t(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(std::size_t(copied > 0 ? copied : 0));
  return text;
}

// Runs `action` for every control below `parent`, depth first in the order they were added.
template <class Action>
void ForEachDescendant(const Control& parent, Action&& action) {
  for (Control* child : parent.Children()) {
    // A child without a control peer is skipped, but the walk still goes into its children. The
    // action runs on a parent before its children, and also on peers that have no window yet, so
    // it has to cope with those.
    if (auto* peer = dynamic_cast<ControlPeer*>(child->GetPeer())) action(*peer);
    ForEachDescendant(*child, action);
  }
}

}  // namespace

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

// Works for handles of any window: one without the property gives null. The result is typed as the
// base class, so a caller that may get either a form or a control must check which it is.
WindowPeer* WindowPeer::FromHandle(HWND window) {
  return window ? static_cast<WindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr;
}

WindowPeer* WindowPeer::Of(const Component& component) {
  return dynamic_cast<WindowPeer*>(component.GetPeer());
}

// The peer owns the window from here on, and messages looked up through the property reach it. For
// a form this happens in the middle of window creation, for a control after it.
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
// ControlPeer

FormPeer* ControlPeer::Form() const {
  ui::Form* form = GetControl().ParentForm();
  return form ? dynamic_cast<FormPeer*>(form->GetPeer()) : nullptr;
}

// Creating the form's windows normally creates this one too, which is why window_ is tested a
// second time. Null comes back when the control is in no form, or its form has no peer of this
// backend.
HWND ControlPeer::HandleNeeded() {
  if (window_.get()) return window_.get();
  FormPeer* form = Form();
  if (!form) return nullptr;
  form->HandleNeeded();
  // A control added after its form's windows were made has none yet.
  if (!window_ && form->Handle()) Create(*form);
  return window_.get();
}

// Without a window there is nothing to update. If the form's window exists, Create builds this one
// from the component's present state, which already includes the change; if not, the change is
// picked up when the form's windows are made.
void ControlPeer::PropertyChanged(Property property) {
  if (!window_.get()) {
    FormPeer* form = Form();
    if (form && form->Handle()) Create(*form);
    return;
  }
  Apply(property);
}

// The order matters. Attaching comes first because the Apply functions do nothing without window_;
// the font precedes the layout because a label without a size measures its text with it; showing
// comes after placing, so that the control does not appear at the corner with no size.
void ControlPeer::Create(FormPeer& form) {
  const WindowRecipe recipe = Recipe();
  DWORD style = WS_CHILD | recipe.style;
  if (TakesTabStop()) style |= WS_TABSTOP;
  HWND window = CreateWindowExW(
      recipe.exStyle, recipe.className, recipe.text.c_str(), style, 0, 0, 0, 0, form.Handle(),
      reinterpret_cast<HMENU>(INT_PTR{nextControlId++}), Instance(), nullptr);
  // Nothing is attached at this point, so the peer stays without a window and a later HandleNeeded
  // or property change can try again.
  if (!window) {
    throw std::runtime_error("cannot create the window of " + GetControl().Name() + " (error " +
                             std::to_string(GetLastError()) + ")");
  }
  Attach(window);
  SetWindowSubclass(window, SubclassProc, kSubclassId, 0);
  // Last among its siblings, so that the Tab key visits the controls in the order they were
  // made, as in a dialog.
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UseDarkControlTheme(window, backend_.Look().Dark());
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
    // Adds up the offsets of the enclosing group boxes. A control at left 10 and width 40 in a box
    // at left 20 has edges 30 and 70, which become 45 and 105 at 144 DPI.
    left += parent->Left();
    top += parent->Top();
  }
  const Bounds& bounds = GetControl().GetBounds();
  left += bounds.left;
  top += bounds.top;
  const FormPeer* form = Form();
  // A form without a window has a DPI of 0; the design DPI then leaves the bounds as they are.
  const UINT dpi = form && form->Dpi() ? form->Dpi() : kDesignDpi;
  // Edges scaled, not sizes: controls that touch at 96 DPI still touch.
  return {ScaleToDpi(left, dpi), ScaleToDpi(top, dpi), ScaleToDpi(left + bounds.width, dpi),
          ScaleToDpi(top + bounds.height, dpi)};
}

void ControlPeer::Relayout() {
  if (!window_.get()) return;
  const RECT rect = Placement();
  // The null handle is ignored because of SWP_NOZORDER: the stacking order is also the Tab order
  // set by Create, and a move must not change it.
  SetWindowPos(window_.get(), nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlPeer::ApplyFont() {
  FormPeer* form = Form();
  if (!window_ || !form) return;
  // The form owns the font and the window only borrows it, so a font may leave the form's cache
  // only after its controls have been given another.
  SendMessageW(window_.get(), WM_SETFONT,
               reinterpret_cast<WPARAM>(form->FontOf(GetControl().EffectiveFont())), TRUE);
}

void ControlPeer::ApplyVisibleAndEnabled() {
  if (!window_.get()) return;
  // A hidden or disabled group box hides or disables what it holds.
  bool visible = true;
  bool enabled = true;
  // Starts at the control itself and stops below the form. One hidden or disabled ancestor is
  // enough to hide or disable this window, whatever the control's own setting.
  for (const Control* control = &GetControl(); control && control->Kind() != ComponentKind::kForm;
       control = control->Parent()) {
    visible = visible && control->Visible();
    enabled = enabled && control->Enabled();
  }
  EnableWindow(window_.get(), enabled);
  ShowWindow(window_.get(), visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void ControlPeer::ApplyTool() {
  FormPeer* form = Form();
  if (!window_ || !form || !form->Tooltip()) return;
  const Control& control = GetControl();
  std::wstring text = WideFromUtf8(control.Hint());
  TTTOOLINFOW tool{};
  // This size leaves out the structure's last field, so older common controls accept it as well.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // The tool is the control's window itself, identified by uId, and the tooltip subclasses it to
  // see the mouse; no message needs to be relayed by hand.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = form->Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(window_.get());
  tool.lpszText = text.data();
  // A first hint is added, a changed one updated, and an emptied or switched-off one deleted. For
  // the hints "A", "B" and then none, the messages are add, update and delete, and toolAdded_ goes
  // true, true, false.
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
  // An unchanged style skips the repaint. Otherwise only the given bit differs, so the visible,
  // disabled and other style bits keep their values.
  if (wanted == style) return;
  SetWindowLongPtrW(window_.get(), GWL_STYLE, wanted);
  InvalidateRect(window_.get(), nullptr, TRUE);
}

void ControlPeer::Apply(Property property) {
  switch (property) {
    case Property::kBounds:
      Relayout();
      // The controls of a group box are sibling windows of the box, so Windows does not move, hide
      // or disable them with it. The peer therefore repeats the step for everything the component
      // holds.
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
      // A new font can change the size of a label that measures its text, so the layout follows.
      // Descendants are included because their effective font may come from this control.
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
  const Palette& look = backend_.Look();
  // Null means no special colours, and the form then lets the default handling choose. Otherwise
  // the system paints the background with the returned brush and does not delete it, so the
  // palette's brush can be returned again and again.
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
  // Handled before anything else because it is the window's last message. Once the link is gone
  // the peer forgets the handle, and its destructor does not try to destroy the window again.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, SubclassProc, kSubclassId);
    if (WindowPeer* peer = FromHandle(window)) static_cast<ControlPeer*>(peer)->Detach();
    return DefSubclassProc(window, message, wParam, lParam);
  }
  // The cast holds because only ControlPeer::Create installs this procedure. There is no peer when
  // its destructor has already removed the link, and the window then finishes with default
  // behaviour.
  auto* peer = static_cast<ControlPeer*>(FromHandle(window));
  if (!peer) return DefSubclassProc(window, message, wParam, lParam);
  try {
    return peer->ControlMessage(message, wParam, lParam);
  } catch (...) {
    ReportError();
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Buttons and speed buttons

const std::string& ButtonPeer::Caption() const {
  return Speed() ? static_cast<const SpeedButton&>(component_).Caption()
                 : static_cast<const Button&>(component_).Caption();
}

ControlPeer::WindowRecipe ButtonPeer::Recipe() const {
  // Drawn by us: the classic button face ignores every colour we could give it.
  return {L"BUTTON", BS_OWNERDRAW, 0, WideFromUtf8(Caption())};
}

void ButtonPeer::Apply(Property property) {
  switch (property) {
    case Property::kCaption:
      // The button draws its caption from the component in DrawItem, so the new text shows only
      // after the repaint. The window text is still set for whoever asks the window for its name.
      SetWindowTextW(window_.get(), WideFromUtf8(Caption()).c_str());
      InvalidateRect(window_.get(), nullptr, FALSE);
      break;
    case Property::kFlat:
      InvalidateRect(window_.get(), nullptr, FALSE);
      break;
    default:
      ControlPeer::Apply(property);
  }
}

// Mouse clicks and the BM_CLICK that Enter sends both arrive here as BN_CLICKED, so a click has
// one path to the component however it was made.
void ButtonPeer::Command(WORD code) {
  if (code != BN_CLICKED) return;
  if (Speed()) {
    auto& button = static_cast<SpeedButton&>(component_);
    DispatchEvent([&] { button.Click(); });
  } else {
    auto& button = static_cast<Button&>(component_);
    DispatchEvent([&] { button.Click(); });
  }
}

bool ButtonPeer::DrawItem(const DRAWITEMSTRUCT& item) {
  const bool flat = Speed() && static_cast<const SpeedButton&>(component_).Flat();
  DrawButton(item, WideFromUtf8(Caption()), flat, hot_, backend_.Look());
  return true;
}

LRESULT ButtonPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDBLCLK:
      // An owner-drawn button reports a second quick click as a double click, not a click; a
      // person clicking twice means two clicks.
      return DefSubclassProc(window_.get(), WM_LBUTTONDOWN, wParam, lParam);
    case WM_MOUSEMOVE:
      // The leave notice is delivered once per request, so it is asked for on the first move after
      // entering and again only after hot_ has been cleared. Later moves cost neither a request
      // nor a repaint.
      if (!hot_) {
        hot_ = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_.get(), 0};
        TrackMouseEvent(&track);
        InvalidateRect(window_.get(), nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      InvalidateRect(window_.get(), nullptr, FALSE);
      break;
    case WM_GETDLGCODE:
      // Enter clicks the focused button, as it does a focused push button of a dialog.
      if (!Speed()) {
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DefSubclassProc(window_.get(), message, wParam, lParam);
        // The answer concerns the one key being asked about: claiming it makes the dialog handling
        // hand Enter to the button, where WM_KEYDOWN turns it into a click. Tab and the arrow keys
        // keep their dialog meaning. The message pointer may be null for a general query.
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
        return code;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN && !Speed()) {
        SendMessageW(window_.get(), BM_CLICK, 0, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press has already been dealt with as WM_KEYDOWN; the character that follows it is
      // dropped.
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_SETFOCUS:
      if (Speed()) {
        // A speed button never keeps the focus: it goes back where it came from.
        const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
        const auto previous = reinterpret_cast<HWND>(wParam);
        // The focus goes back only to a window that still exists and lies in the same top-level
        // window. Returning it to another form would take the activation away from this one.
        if (previous && IsWindow(previous) &&
            GetAncestor(previous, GA_ROOT) == GetAncestor(window_.get(), GA_ROOT)) {
          SetFocus(previous);
        }
        return result;
      }
      break;
    default:
      break;
  }
  return DefSubclassProc(window_.get(), message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Check boxes

ControlPeer::WindowRecipe CheckBoxPeer::Recipe() const {
  return {L"BUTTON", BS_AUTOCHECKBOX, 0,
          WideFromUtf8(static_cast<const CheckBox&>(component_).Caption())};
}

void CheckBoxPeer::Apply(Property property) {
  const auto& box = static_cast<const CheckBox&>(component_);
  switch (property) {
    case Property::kCaption:
      SetWindowTextW(window_.get(), WideFromUtf8(box.Caption()).c_str());
      break;
    case Property::kChecked:
      // Setting the mark by message sends no click notice, so a change made by the program does
      // not come back through Command as a toggle.
      SendMessageW(window_.get(), BM_SETCHECK, box.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
      // A themed check box ignores the text colour we give it; the classic one honours it.
      if (backend_.Look().Dark()) UseClassicLook(window_.get());
      break;
    default:
      ControlPeer::Apply(property);
  }
}

void CheckBoxPeer::Command(WORD code) {
  if (code != BN_CLICKED) return;
  auto& box = static_cast<CheckBox&>(component_);
  const bool checked = SendMessageW(window_.get(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  // The box has turned its mark already; the component follows and runs its handler.
  if (checked != box.Checked()) DispatchEvent([&] { box.UserToggle(); });
}

// ---------------------------------------------------------------------------------------------
// Labels

ControlPeer::WindowRecipe LabelPeer::Recipe() const {
  return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0,
          WideFromUtf8(static_cast<const Label&>(component_).Caption())};
}

void LabelPeer::Apply(Property property) {
  if (property == Property::kCaption) {
    SetWindowTextW(window_.get(),
                   WideFromUtf8(static_cast<const Label&>(component_).Caption()).c_str());
    // A label without a size takes it from its text, so a new caption needs a new layout and not
    // just a repaint.
    Relayout();
    return;
  }
  ControlPeer::Apply(property);
}

RECT LabelPeer::Placement() const {
  RECT rect = ControlPeer::Placement();
  const Bounds& bounds = GetControl().GetBounds();
  // Both dimensions must be positive to count. With a width of 100 and a height of 0, both are
  // measured from the text and the 100 is ignored.
  if ((bounds.width > 0 && bounds.height > 0) || !window_.get()) return rect;
  // Given no size, a label takes the size of its text.
  const UniqueWindowDc dc = DcOf(window_.get());
  if (!dc) return rect;
  const auto selectFont = SelectInto(dc.get().dc, FontOfWindow(window_.get()));
  const std::wstring text = WideFromUtf8(static_cast<const Label&>(component_).Caption());
  RECT textRect{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing. An empty caption measures one space to get the height of
  // a line, and its width is then set to 0.
  DrawTextW(dc.get().dc, text.empty() ? L" " : text.c_str(), text.empty() ? 1 : int(text.size()),
            &textRect, DT_CALCRECT | DT_NOPREFIX);
  rect.right = rect.left + (text.empty() ? 0 : textRect.right);
  rect.bottom = rect.top + textRect.bottom;
  return rect;
}

// ---------------------------------------------------------------------------------------------
// Edits

ControlPeer::WindowRecipe EditPeer::Recipe() const {
  const Edit& edit = GetEdit();
  DWORD style = ES_AUTOHSCROLL;
  if (edit.ReadOnly()) style |= ES_READONLY;
  if (edit.GetAlignment() == Alignment::kCenter) style |= ES_CENTER;
  if (edit.GetAlignment() == Alignment::kRight) style |= ES_RIGHT;
  return {L"EDIT", style, WS_EX_CLIENTEDGE, WideFromUtf8(edit.Text())};
}

void EditPeer::Apply(Property property) {
  const Edit& edit = GetEdit();
  switch (property) {
    case Property::kText: {
      const std::wstring text = WideFromUtf8(edit.Text());
      // When the user types, the field already holds the text that comes back from the component.
      // Setting it again would throw the caret to the start, so equal text is left alone.
      if (WindowText(window_.get()) == text) break;
      // Our own change: the field's change notice must not come back as the user's typing.
      const platform::ScopedFlag setting(settingText_);
      SetWindowTextW(window_.get(), text.c_str());
      break;
    }
    case Property::kReadOnly:
      SendMessageW(window_.get(), EM_SETREADONLY, edit.ReadOnly() ? TRUE : FALSE, 0);
      break;
    case Property::kAlignment:
      // The two bits are set one after the other. From centred to right-aligned, the first call
      // clears ES_CENTER and the second sets ES_RIGHT; for left alignment both end up clear.
      ApplyStyleBit(ES_CENTER, edit.GetAlignment() == Alignment::kCenter);
      ApplyStyleBit(ES_RIGHT, edit.GetAlignment() == Alignment::kRight);
      break;
    case Property::kImeMode:
      // Only the focused field needs the change at once; any other gets it in WM_SETFOCUS when the
      // user enters it.
      if (edit.GetImeMode() == ImeMode::kClose && GetFocus() == window_.get()) {
        ImmAssociateContextEx(window_.get(), nullptr, 0);
      }
      break;
    default:
      ControlPeer::Apply(property);
  }
}

void EditPeer::Command(WORD code) {
  // EN_CHANGE comes for typing as well as for text set by the program. The flag marks the second
  // kind, and also the moment when only half of a surrogate pair has been entered.
  if (code != EN_CHANGE || settingText_) return;
  const std::string text = Utf8FromWide(WindowText(window_.get()));
  Edit& edit = GetEdit();
  DispatchEvent([&] { edit.UserSetText(text); });
}

HBRUSH EditPeer::ControlColor(HDC dc) {
  const Palette& look = backend_.Look();
  if (!look.Dark()) return nullptr;
  SetTextColor(dc, look.Color().text);
  SetBkColor(dc, look.Color().field);
  return look.FieldBrush();
}

// Offers the typed character to the component's key handler first and passes on what the handler
// returns, which may be another character. Returning 0 without calling the default procedure keeps
// the field unchanged.
LRESULT EditPeer::Character(WPARAM wParam, LPARAM lParam) {
  const auto unit = wchar_t(wParam);
  // A character outside the basic plane comes as two messages; the handler sees it whole.
  if (IS_HIGH_SURROGATE(unit)) {
    highSurrogate_ = unit;
    return 0;
  }
  char32_t key = unit;
  if (IS_LOW_SURROGATE(unit) && highSurrogate_) {
    // Each half carries ten bits. The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    key = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
  }
  // Cleared after every character that is not a first half, so a first half left without its
  // partner is dropped and cannot join a later one.
  highSurrogate_ = 0;

  char32_t entered = 0;
  bool handled = false;
  Edit& edit = GetEdit();
  // handled becomes true only if the handler returned normally. The test after it also looks at
  // the window, since the handler can run code that destroys it.
  DispatchEvent([&] {
    entered = edit.UserKeyPress(key);
    handled = true;
  });
  // A handler that failed, or dropped the key: nothing reaches the field.
  if (!handled || entered == 0 || !window_.get()) return 0;
  // A single-line field enters no line breaks and would only beep at them.
  if (entered == U'\r' || entered == U'\n' || entered == 0x1B) return 0;
  if (entered < 0x10000) return DefSubclassProc(window_.get(), WM_CHAR, WPARAM(entered), lParam);
  // The reverse of the joining above: 0x1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D
  // and whose lower ten bits 0x200 give DE00.
  const char32_t offset = entered - 0x10000;
  // Half a character is no text to report; the change comes with the second half.
  {
    const platform::ScopedFlag setting(settingText_);
    DefSubclassProc(window_.get(), WM_CHAR, WPARAM(0xD800 + (offset >> 10)), lParam);
  }
  return DefSubclassProc(window_.get(), WM_CHAR, WPARAM(0xDC00 + (offset & 0x3FF)), lParam);
}

LRESULT EditPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      return Character(wParam, lParam);
    case WM_GETDLGCODE: {
      // Enter goes to the field (its key handler may use it) instead of to the dialog keys.
      LRESULT code = DefSubclassProc(window_.get(), message, wParam, lParam);
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      // Taking away the input context turns the input method off for this window. It is done each
      // time the focus arrives, before the field's own focus handling below.
      if (GetEdit().GetImeMode() == ImeMode::kClose)
        ImmAssociateContextEx(window_.get(), nullptr, 0);
      break;
    case WM_NCPAINT:
      if (backend_.Look().Dark()) {
        // The default painting draws the scroll bars and the light border; the dark frame has to
        // come afterwards or it would be painted over.
        const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
        PaintFieldFrame(window_.get(), backend_.Look());
        return result;
      }
      break;
    default:
      break;
  }
  return DefSubclassProc(window_.get(), message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Memos

namespace {

std::wstring JoinedLines(const Memo& memo) {
  std::string text;
  for (const std::string& line : memo.Lines()) {
    // The break goes before each line but the first. The first is told by its address, because
    // after an empty first line the text is still empty: the lines "" and "b" must give a break
    // followed by "b".
    if (!text.empty() || &line != &memo.Lines().front()) text += "\r\n";
    text += line;
  }
  return WideFromUtf8(text);
}

}  // namespace

ControlPeer::WindowRecipe MemoPeer::Recipe() const {
  // Both scroll bars are part of the created window; Create then applies kScrollBars, which hides
  // those the component does not want.
  return {L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL,
          WS_EX_CLIENTEDGE, JoinedLines(static_cast<const Memo&>(component_))};
}

void MemoPeer::Apply(Property property) {
  const auto& memo = static_cast<const Memo&>(component_);
  switch (property) {
    case Property::kLines:
      SetWindowTextW(window_.get(), JoinedLines(memo).c_str());
      break;
    case Property::kScrollBars: {
      const ScrollBars bars = memo.GetScrollBars();
      ShowScrollBar(window_.get(), SB_VERT,
                    bars == ScrollBars::kVertical || bars == ScrollBars::kBoth);
      ShowScrollBar(window_.get(), SB_HORZ,
                    bars == ScrollBars::kHorizontal || bars == ScrollBars::kBoth);
      break;
    }
    default:
      ControlPeer::Apply(property);
  }
}

HBRUSH MemoPeer::ControlColor(HDC dc) {
  const Palette& look = backend_.Look();
  if (!look.Dark()) return nullptr;
  SetTextColor(dc, look.Color().text);
  SetBkColor(dc, look.Color().field);
  return look.FieldBrush();
}

// ---------------------------------------------------------------------------------------------
// List boxes

ControlPeer::WindowRecipe ListBoxPeer::Recipe() const {
  // Not LBS_SORT: the component keeps its own order (sorted or not, and changed entries stay
  // where they are); the window shows the items as they stand. A TAB in an item (between a
  // name and its ProgID) moves to the next tab stop instead of showing as a box.
  return {L"LISTBOX",
          LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | WS_VSCROLL,
          WS_EX_CLIENTEDGE, L""};
}

// Refills the window from scratch, so its indexes match the component's for Command and ItemIndex.
// Drawing is off meanwhile, which avoids flicker and a repaint for each item.
void ListBoxPeer::MirrorItems() {
  SendMessageW(window_.get(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(window_.get(), LB_RESETCONTENT, 0, 0);
  for (const std::string& item : GetList().Items()) {
    const std::wstring text = WideFromUtf8(item);
    SendMessageW(window_.get(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Emptying the list lost the selection, so it is set again. An index of -1 clears it, and the
  // message sends no selection notice back to the component.
  SendMessageW(window_.get(), LB_SETCURSEL, WPARAM(GetList().ItemIndex()), 0);
  SendMessageW(window_.get(), WM_SETREDRAW, TRUE, 0);
  // Turning drawing on again paints nothing by itself, so the whole list is invalidated.
  InvalidateRect(window_.get(), nullptr, TRUE);
}

void ListBoxPeer::Apply(Property property) {
  switch (property) {
    case Property::kItems:
      MirrorItems();
      break;
    case Property::kItemIndex:
      SendMessageW(window_.get(), LB_SETCURSEL, WPARAM(GetList().ItemIndex()), 0);
      break;
    default:
      ControlPeer::Apply(property);
  }
}

void ListBoxPeer::Command(WORD code) {
  if (code != LBN_SELCHANGE) return;
  // Without a selection the list box answers LB_ERR, which is -1, and that value is passed on as
  // the index.
  const int index = int(SendMessageW(window_.get(), LB_GETCURSEL, 0, 0));
  ListBox& list = GetList();
  DispatchEvent([&] { list.UserSelect(index); });
}

HBRUSH ListBoxPeer::ControlColor(HDC dc) {
  const Palette& look = backend_.Look();
  if (!look.Dark()) return nullptr;
  SetTextColor(dc, look.Color().text);
  SetBkColor(dc, look.Color().field);
  return look.FieldBrush();
}

LRESULT ListBoxPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCPAINT && backend_.Look().Dark()) {
    const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
    PaintFieldFrame(window_.get(), backend_.Look());
    return result;
  }
  return DefSubclassProc(window_.get(), message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Group boxes

ControlPeer::WindowRecipe GroupBoxPeer::Recipe() const {
  return {L"BUTTON", BS_GROUPBOX, 0,
          WideFromUtf8(static_cast<const GroupBox&>(component_).Caption())};
}

void GroupBoxPeer::Apply(Property property) {
  if (property == Property::kCaption) {
    SetWindowTextW(window_.get(),
                   WideFromUtf8(static_cast<const GroupBox&>(component_).Caption()).c_str());
    InvalidateRect(window_.get(), nullptr, TRUE);
    return;
  }
  ControlPeer::Apply(property);
}

LRESULT GroupBoxPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The light look leaves the box entirely to the system; the cases below replace its background
  // and painting only in the dark look.
  if (!backend_.Look().Dark()) return DefSubclassProc(window_.get(), message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      // The form's background shows through; the controls inside are the form's windows.
      return 1;
    case WM_PAINT: {
      const PaintDc dc(window_.get());
      PaintGroupFrame(window_.get(), dc.get(), backend_.Look());
      const std::wstring caption = WideFromUtf8(static_cast<const GroupBox&>(component_).Caption());
      if (!caption.empty()) {
        const auto selectFont = SelectInto(dc.get(), FontOfWindow(window_.get()));
        SetTextColor(dc.get(), backend_.Look().Color().text);
        SetBkColor(dc.get(), backend_.Look().Color().window);
        // The caption is drawn over the frame, and its opaque background in the window colour
        // interrupts the line behind the letters.
        SetBkMode(dc.get(), OPAQUE);
        TextOutW(dc.get(), 8, 0, caption.c_str(), int(caption.size()));
      }
      return 0;
    }
    default:
      return DefSubclassProc(window_.get(), message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// Image views

ControlPeer::WindowRecipe ImagePeer::Recipe() const {
  return {kImageViewClass, 0, 0, L""};
}

void ImagePeer::Apply(Property property) {
  switch (property) {
    case Property::kPicture:
      // Only a new picture makes the converted copy stale; a change of layout, handled below, just
      // needs a repaint.
      pictureCurrent_ = false;
      InvalidateRect(window_.get(), nullptr, FALSE);
      break;
    case Property::kPictureLayout:
      InvalidateRect(window_.get(), nullptr, FALSE);
      break;
    default:
      ControlPeer::Apply(property);
  }
}

void ImagePeer::Paint() {
  const PaintDc dc(window_.get());
  if (!pictureCurrent_) {
    // Converted when first drawn, not at every change: a picture replaced before the next
    // paint costs no copy.
    picture_ = DibPicture(GetImage().Picture());
    pictureCurrent_ = true;
  }
  RECT client;
  GetClientRect(window_.get(), &client);
  const Image& image = GetImage();
  if (!picture_.Empty()) {
    // The rectangle is worked out at each paint, so resizing the view or changing its layout needs
    // no bookkeeping. The client rectangle starts at 0, 0, which makes its right and bottom the
    // view's size.
    const RECT dest = PictureRect(picture_.Width(), picture_.Height(), client.right, client.bottom,
                                  image.Stretch(), image.Proportional(), image.Center());
    picture_.Draw(dc.get(), dest);
    // Takes the drawn picture out of the clip region, so that the fill below colours only the
    // margin around it. Each pixel is painted once and the picture does not flicker.
    ExcludeClipRect(dc.get(), dest.left, dest.top, dest.right, dest.bottom);
  }
  FillRect(
      dc.get(), &client,
      backend_.Look().Dark() ? backend_.Look().WindowBrush() : GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT ImagePeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return DefSubclassProc(window_.get(), message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// Forms

FormPeer::FormPeer(Win32Backend& backend, Component& component) : WindowPeer(backend, component) {
  backend_.AddForm(this);
}

// A form destroyed while shown modally must enable its owner again, or that window would stay dead
// to the user. Destroying the form's window destroys its child windows too, and control peers
// still alive let go of theirs in SubclassProc.
FormPeer::~FormPeer() {
  backend_.RemoveForm(this);
  if (disabledOwner_) EnableWindow(disabledOwner_, TRUE);
  tooltip_.reset();
  // The window goes before the fonts its controls might still hold.
  if (window_.get()) {
    RemovePropW(window_.get(), kPeerProperty);
    window_.reset();
  }
}

// Has to run before the first form or image view is created, since both are made from these class
// names. The form class gets no background brush because Message paints the background in the
// current look.
ATOM FormPeer::RegisterWindowClass() {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = WindowProc;
  form.hInstance = Instance();
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.hIcon = LoadIconW(Instance(), L"MAINICON");
  form.lpszClassName = kFormClass;
  ATOM atom = RegisterClassExW(&form);
  // Registering fails when the class exists already; looking it up then still gives a nonzero
  // result.
  if (!atom) atom = ATOM(GetClassInfoExW(Instance(), kFormClass, &form));

  WNDCLASSEXW view{};
  view.cbSize = sizeof view;
  // The picture's place depends on both dimensions, so a change of either repaints the whole view
  // and not just the uncovered strip.
  view.style = CS_HREDRAW | CS_VREDRAW;
  view.lpfnWndProc = DefWindowProcW;
  view.hInstance = Instance();
  view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  view.lpszClassName = kImageViewClass;
  RegisterClassExW(&view);
  return atom;
}

DWORD FormPeer::StyleOf(BorderStyle border, const BorderIcons& icons) {
  DWORD style = 0;
  switch (border) {
    case BorderStyle::kNone:
      // Returns at once: a window without a caption has no place for the system menu or the boxes,
      // so the icons are ignored.
      return WS_POPUP;
    case BorderStyle::kSingle:
      style = WS_OVERLAPPED | WS_CAPTION;
      break;
    case BorderStyle::kSizeable:
      style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      break;
    case BorderStyle::kDialog:
      style = WS_POPUP | WS_CAPTION;
      break;
  }
  if (icons.systemMenu) style |= WS_SYSMENU;
  // A dialog frame has no minimise or maximise box.
  if (border != BorderStyle::kDialog) {
    if (icons.minimize) style |= WS_MINIMIZEBOX;
    if (icons.maximize) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD FormPeer::ExStyleOf(BorderStyle border) {
  return border == BorderStyle::kDialog ? WS_EX_DLGMODALFRAME : 0;
}

DWORD FormPeer::Style() const {
  return StyleOf(GetForm().GetBorderStyle(), GetForm().GetBorderIcons()) | WS_CLIPSIBLINGS;
}

DWORD FormPeer::ExStyle() const {
  DWORD exStyle = ExStyleOf(GetForm().GetBorderStyle());
  if (GetForm().Topmost()) exStyle |= WS_EX_TOPMOST;
  if (backend_.MainFormOnTaskBar() && Application::Current().MainForm() == &GetForm()) {
    exStyle |= WS_EX_APPWINDOW;
  }
  return exStyle;
}

// Scales the client area and then adds the frame Windows uses at that DPI. A client area of 400 x
// 300 becomes 600 x 450 at 144 DPI before the frame; scaling the outer size instead would scale
// the frame as well and miss the client size.
SIZE FormPeer::OuterSize(UINT dpi) const {
  const ui::Form& form = GetForm();
  const RECT rect =
      WindowRectForClient(ScaleToDpi(form.ClientWidth(), dpi), ScaleToDpi(form.ClientHeight(), dpi),
                          Style(), ExStyle() & ~WS_EX_TOPMOST, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Writes the real outer size back to the component. The flag makes PropertyChanged ignore the
// change, which would otherwise lead through kBounds back to this function.
void FormPeer::KeepOuterSize(UINT dpi) {
  ui::Form& form = GetForm();
  const SIZE size = OuterSize(dpi);
  if (size.cx == form.Width() && size.cy == form.Height()) return;
  const platform::ScopedFlag reporting(reporting_);
  form.SetBounds(form.Left(), form.Top(), size.cx, size.cy);
}

HFONT FormPeer::FontOf(const Font& font) {
  const UINT dpi = dpi_ ? dpi_ : SystemDpi();
  // The DPI belongs to the key, so the same font asked for at 96 and at 144 DPI is two entries and
  // DpiChanged can tell the old ones apart.
  auto key = std::make_tuple(font.name, font.size, font.height, dpi);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.get();

  LOGFONTW logFont{};
  if (font.size > 0) {
    // With 72 points to the inch, 8 points are 11 pixels at 96 DPI (10.67 rounded) and 16 at 144.
    // The minus sign makes Windows match the character height, not the cell height.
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
  // The face name field holds 31 characters and a null; a longer name is cut.
  lstrcpynW(logFont.lfFaceName, name.c_str(), LF_FACESIZE);
  UniqueFont created(CreateFontIndirectW(&logFont));
  HFONT result = created.get();
  // A stock object is not ours to delete, so it is returned without entering the map of owned
  // fonts.
  if (!result) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts_.emplace(std::move(key), std::move(created));
  return result;
}

// Creates the window hidden; ApplyVisible shows it later. While it is being created dpi_ is still
// 0, which keeps WindowMoved and WM_SIZE from writing half-made bounds into the component.
HWND FormPeer::HandleNeeded() {
  if (window_.get()) return window_.get();
  ui::Form& form = GetForm();
  // The other forms are owned by the main form: they stay above it and leave the taskbar to it.
  HWND owner = nullptr;
  if (ui::Form* main = Application::Current().MainForm(); main && main != &form) {
    // The main form's window is created first if need be, as an owner must exist when the owned
    // window is made.
    if (WindowPeer* mainPeer = Of(*main)) owner = mainPeer->HandleNeeded();
  }
  const UINT systemDpi = SystemDpi();
  const SIZE size = OuterSize(systemDpi);
  HWND window =
      CreateWindowExW(ExStyle(), kFormClass, WideFromUtf8(form.Caption()).c_str(), Style(),
                      form.Left(), form.Top(), size.cx, size.cy, owner, nullptr, Instance(), this);
  if (!window) {
    throw std::runtime_error("cannot create the window " + form.Name() + " (error " +
                             std::to_string(GetLastError()) + ")");
  }
  dpi_ = DpiOfWindow(window);
  // The size was worked out for the system DPI before the window's monitor was known. If that
  // monitor differs, the window is sized again with its true DPI.
  if (dpi_ != systemDpi) PlaceWindow();
  KeepOuterSize(dpi_);
  UseDarkTitleBar(window, backend_.Look().Dark());

  // Not owned by the form: under Wine a window that owns another can no longer enter or leave
  // the topmost band, which the main window and the dialog do.
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 Instance(), nullptr));
  if (tooltip_) {
    SendMessageW(tooltip_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(form.EffectiveFont())),
                 FALSE);
    if (backend_.Look().Dark()) {
      UseDarkControlTheme(tooltip_.get(), true);
      SendMessageW(tooltip_.get(), TTM_SETTIPBKCOLOR, backend_.Look().Color().tooltip, 0);
      SendMessageW(tooltip_.get(), TTM_SETTIPTEXTCOLOR, backend_.Look().Color().text, 0);
    }
  }
  // Last, because a control takes its font and placement from dpi_ and registers its hint with the
  // tooltip while it is created.
  CreateControls(form);
  return window_.get();
}

void FormPeer::CreateControls(Control& parent) {
  for (Control* child : parent.Children()) {
    auto* peer = dynamic_cast<ControlPeer*>(child->GetPeer());
    // Controls that already have a window are passed over, so no second one is made. The parent
    // window is this form even for controls inside a group box.
    if (peer && !peer->Handle()) peer->Create(*this);
    CreateControls(*child);
  }
}

void FormPeer::ForEachControl(Control& parent, void (ControlPeer::*action)()) {
  ForEachDescendant(parent, [action](ControlPeer& peer) { (peer.*action)(); });
}

void FormPeer::PlaceWindow() {
  const ui::Form& form = GetForm();
  const SIZE size = OuterSize(dpi_);
  if (IsIconic(window_.get()) || IsZoomed(window_.get())) {
    // A minimised or maximised window keeps the place it returns to.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window_.get(), &placement);
    placement.rcNormalPosition = {form.Left(), form.Top(), form.Left() + size.cx,
                                  form.Top() + size.cy};
    SetWindowPlacement(window_.get(), &placement);
    return;
  }
  SetWindowPos(window_.get(), nullptr, form.Left(), form.Top(), size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::ApplyVisible() {
  const ui::Form& form = GetForm();
  if (!form.Visible()) {
    // The owner is enabled again before the dialog goes, so that the activation returns to it.
    if (disabledOwner_) EnableWindow(std::exchange(disabledOwner_, nullptr), TRUE);
    ShowWindow(window_.get(), SW_HIDE);
    return;
  }
  if (form.Modal() && !disabledOwner_) {
    // A modal showing keeps the user from its owner from the moment it appears (OnShow
    // included) until it is hidden again.
    HWND owner = GetWindow(window_.get(), GW_OWNER);
    // Only an owner this form has disabled itself is remembered. One that another modal form had
    // disabled already stays disabled when this form is hidden.
    if (owner && IsWindowEnabled(owner)) {
      EnableWindow(owner, FALSE);
      disabledOwner_ = owner;
    }
  }
  switch (form.GetWindowState()) {
    case WindowState::kMinimized:
      ShowWindow(window_.get(), SW_SHOWMINIMIZED);
      break;
    case WindowState::kMaximized:
      ShowWindow(window_.get(), SW_SHOWMAXIMIZED);
      break;
    case WindowState::kNormal:
      ShowWindow(window_.get(), SW_SHOW);
      SetForegroundWindow(window_.get());
      break;
  }
}

void FormPeer::ApplyWindowState() {
  if (!GetForm().Visible()) return;  // the state is taken on when the form is shown
  switch (GetForm().GetWindowState()) {
    case WindowState::kMinimized:
      ShowWindow(window_.get(), SW_MINIMIZE);
      break;
    case WindowState::kMaximized:
      ShowWindow(window_.get(), SW_MAXIMIZE);
      break;
    case WindowState::kNormal:
      if (IsIconic(window_.get()) || IsZoomed(window_.get())) ShowWindow(window_.get(), SW_RESTORE);
      // Back from a wait in the CAD application: the window comes to the front again.
      SetForegroundWindow(window_.get());
      break;
  }
}

void FormPeer::ApplyTopmost() {
  SetWindowPos(window_.get(), GetForm().Topmost() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FormPeer::ApplyLook() {
  if (!window_.get()) return;
  UseDarkTitleBar(window_.get(), backend_.Look().Dark());
  ForEachDescendant(GetForm(), [this](ControlPeer& peer) {
    // Controls whose window does not exist yet are skipped; Create gives them the current look.
    if (peer.Handle()) UseDarkControlTheme(peer.Handle(), backend_.Look().Dark());
  });
  // The frames are included because the fields and lists draw their dark borders in the non-client
  // area.
  RedrawWindow(window_.get(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Changes this peer reported itself are ignored. Before the window exists, only the outer size is
// kept right and a form becoming visible creates its windows; other properties are read from the
// component at creation.
void FormPeer::PropertyChanged(Property property) {
  if (reporting_) return;
  ui::Form& form = GetForm();
  if (!window_.get()) {
    // Before the window exists the outer size follows the DPI it will most likely get.
    if (property == Property::kBounds || property == Property::kBorder) KeepOuterSize(SystemDpi());
    if (property == Property::kVisible && form.Visible()) {
      HandleNeeded();
      ApplyVisible();
    }
    return;
  }
  switch (property) {
    case Property::kBounds:
      // The window's size follows from the client size, not from the stored width and height, so
      // those are brought in line afterwards.
      PlaceWindow();
      KeepOuterSize(dpi_);
      break;
    case Property::kBorder: {
      const DWORD frameBits =
          WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      const LONG_PTR style = GetWindowLongPtrW(window_.get(), GWL_STYLE);
      // Only the frame bits are exchanged; the visible, disabled, minimised and maximised bits
      // live in the same value and must survive.
      SetWindowLongPtrW(window_.get(), GWL_STYLE,
                        (style & ~LONG_PTR(frameBits)) | LONG_PTR(Style()));
      const LONG_PTR exStyle = GetWindowLongPtrW(window_.get(), GWL_EXSTYLE);
      SetWindowLongPtrW(
          window_.get(), GWL_EXSTYLE,
          (exStyle & ~LONG_PTR(WS_EX_DLGMODALFRAME)) | LONG_PTR(ExStyleOf(form.GetBorderStyle())));
      // Windows keeps the frame it has worked out until told of a change. The window is placed
      // again because another frame around the same client area gives another outer size.
      SetWindowPos(window_.get(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      PlaceWindow();
      KeepOuterSize(dpi_);
      break;
    }
    case Property::kCaption:
      SetWindowTextW(window_.get(), WideFromUtf8(form.Caption()).c_str());
      break;
    case Property::kVisible:
      ApplyVisible();
      break;
    case Property::kEnabled:
      EnableWindow(window_.get(), form.Enabled());
      break;
    case Property::kWindowState:
      ApplyWindowState();
      break;
    case Property::kTopmost:
      ApplyTopmost();
      break;
    case Property::kModalResult:
      // Wakes a modal loop that waits for the next message, so that it sees the result.
      PostMessageW(window_.get(), WM_NULL, 0, 0);
      break;
    case Property::kFont:
      // All fonts first, then all placements, since the size of a label can depend on its font.
      ForEachControl(form, &ControlPeer::ApplyFont);
      ForEachControl(form, &ControlPeer::Relayout);
      break;
    default:
      break;
  }
}

void FormPeer::WindowMoved() {
  // A minimised or maximised window's rectangle is not the place it returns to, so the component
  // keeps its last normal bounds.
  if (!dpi_ || IsIconic(window_.get()) || IsZoomed(window_.get())) return;
  RECT rect;
  if (!GetWindowRect(window_.get(), &rect)) return;
  ui::Form& form = GetForm();
  const Bounds bounds{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  if (bounds == form.GetBounds()) return;
  // Where the user (or the system) put the window is where the form is: the settings file and
  // the next showing of a dialog read it.
  const platform::ScopedFlag reporting(reporting_);
  form.SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
}

// The new DPI is stored before anything else because the sizes, fonts and placements below are
// computed from it. The system's suggested position is taken, but the size is computed afresh from
// the client size.
void FormPeer::DpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  const SIZE size = OuterSize(dpi_);
  SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ForEachControl(GetForm(), &ControlPeer::ApplyFont);
  ForEachControl(GetForm(), &ControlPeer::Relayout);
  if (tooltip_) {
    SendMessageW(tooltip_.get(), WM_SETFONT,
                 reinterpret_cast<WPARAM>(FontOf(GetForm().EffectiveFont())), FALSE);
  }
  // Fonts of the old DPI are in no window any more.
  std::erase_if(fonts_, [this](const auto& entry) { return std::get<3>(entry.first) != dpi_; });
}

LRESULT CALLBACK FormPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The peer travels as the last argument of CreateWindowExW and is linked at this message.
    // Messages that come earlier find no peer and get default handling.
    auto* peer = static_cast<FormPeer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (peer) peer->Attach(window);
  }
  auto* peer = static_cast<FormPeer*>(FromHandle(window));
  if (message == WM_NCDESTROY && peer) {
    // The peer lets go of the window but the message still goes to DefWindowProcW below, as the
    // last one needs default handling too.
    peer->Detach();
    peer = nullptr;
  }
  if (!peer) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return peer->Message(message, wParam, lParam);
  } catch (...) {
    ReportError();
    return 0;
  }
}

LRESULT FormPeer::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window_.get(), &client);
      FillRect(
          reinterpret_cast<HDC>(wParam), &client,
          backend_.Look().Dark() ? backend_.Look().WindowBrush() : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // The message names the control in lParam. A foreign window, or a control that returns no
      // brush, falls through to the system's colours.
      if (auto* control = dynamic_cast<ControlPeer*>(FromHandle(reinterpret_cast<HWND>(lParam)))) {
        if (HBRUSH brush = control->ControlColor(reinterpret_cast<HDC>(wParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      break;
    case WM_COMMAND:
      // Commands without a control (the dialog keys' IDOK and IDCANCEL) mean nothing here.
      if (auto* control = dynamic_cast<ControlPeer*>(FromHandle(reinterpret_cast<HWND>(lParam)))) {
        control->Command(HIWORD(wParam));
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (auto* control = dynamic_cast<ControlPeer*>(FromHandle(item->hwndItem))) {
        if (control->DrawItem(*item)) return TRUE;
      }
      break;
    }
    case WM_CLOSE: {
      ui::Form& form = GetForm();
      // Closing the main window ends the message loop; the windows are destroyed after it.
      if (!form.Modal() && Application::Current().MainForm() == &form) backend_.Terminate();
      DispatchEvent([&] { form.Close(); });
      return 0;
    }
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back to the same control, or to the first
      // one the Tab key reaches.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // The form's window itself is not remembered, only a control inside it. Activation in the
        // minimised state, told by the high word below, does not restore the focus.
        if (focus && IsChild(window_.get(), focus)) lastFocus_ = focus;
      } else if (!HIWORD(wParam)) {
        HWND target = lastFocus_;
        // The remembered control may have been destroyed, hidden or disabled since, so it is
        // checked before it gets the focus. The form's own window is the fallback when no control
        // takes the Tab key.
        if (!target || !IsWindow(target) || !IsChild(window_.get(), target) ||
            !IsWindowVisible(target) || !IsWindowEnabled(target)) {
          target = GetNextDlgTabItem(window_.get(), nullptr, FALSE);
        }
        SetFocus(target ? target : window_.get());
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      // The message must still reach DefWindowProcW afterwards, since that is what sends WM_SIZE,
      // on which the window state below depends.
      WindowMoved();
      break;
    case WM_SIZE:
      if (dpi_ && IsWindowVisible(window_.get())) {
        const WindowState state = wParam == SIZE_MINIMIZED   ? WindowState::kMinimized
                                  : wParam == SIZE_MAXIMIZED ? WindowState::kMaximized
                                                             : WindowState::kNormal;
        // Values above SIZE_MAXIMIZED report that another window was maximised or restored and say
        // nothing about this one.
        if (wParam <= SIZE_MAXIMIZED && state != GetForm().GetWindowState()) {
          // The user minimised or restored the window: the form's state follows.
          const platform::ScopedFlag reporting(reporting_);
          GetForm().SetWindowState(state);
        }
      }
      break;
    case WM_DPICHANGED:
      // The high word holds the vertical DPI, which equals the horizontal one.
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_.get(), message, wParam, lParam);
}

}  // namespace rectiq::ui::win32
