#include "ui/win32/control_peers.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>

#include "platform/scoped_flag.h"
#include "platform/win32/wide_text.h"
#include "ui/application.h"
#include "ui/win32/dark_look.h"
#include "ui/win32/gdi_owners.h"

namespace rectiq::ui::win32 {

using platform::win32::Utf8FromWide;
using platform::win32::WideFromUtf8;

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
  DrawButton(item, WideFromUtf8(Caption()), flat, hot_, host_.Look());
  return true;
}

LRESULT ButtonPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDBLCLK:
      // An owner-drawn button reports a second quick click as a double click, not a click; a
      // person clicking twice means two clicks.
      return DefSubclassProc(window_.get(), WM_LBUTTONDOWN, wParam, lParam);
    case WM_MOUSEMOVE:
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
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_SETFOCUS:
      if (Speed()) {
        // A speed button never keeps the focus: it goes back where it came from.
        const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
        const auto previous = reinterpret_cast<HWND>(wParam);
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
      SendMessageW(window_.get(), BM_SETCHECK, box.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
      // A themed check box ignores the text colour we give it; the classic one honours it.
      if (host_.Look().Dark()) UseClassicLook(window_.get());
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
    Relayout();
    return;
  }
  ControlPeer::Apply(property);
}

RECT LabelPeer::Placement() const {
  RECT rect = ControlPeer::Placement();
  const platform::PixelRect& bounds = GetControl().GetBounds();
  if ((bounds.width > 0 && bounds.height > 0) || !window_.get()) return rect;
  // Given no size, a label takes the size of its text.
  const UniqueWindowDc dc = DcOf(window_.get());
  if (!dc) return rect;
  const auto selectFont = SelectInto(dc.get().dc, FontOfWindow(window_.get()));
  const std::wstring text = WideFromUtf8(static_cast<const Label&>(component_).Caption());
  RECT textRect{0, 0, 0, 0};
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
      ApplyStyleBit(ES_CENTER, edit.GetAlignment() == Alignment::kCenter);
      ApplyStyleBit(ES_RIGHT, edit.GetAlignment() == Alignment::kRight);
      break;
    case Property::kImeMode:
      if (edit.GetImeMode() == ImeMode::kClose && GetFocus() == window_.get()) {
        ImmAssociateContextEx(window_.get(), nullptr, 0);
      }
      break;
    default:
      ControlPeer::Apply(property);
  }
}

void EditPeer::Command(WORD code) {
  if (code != EN_CHANGE || settingText_) return;
  const std::string text = Utf8FromWide(WindowText(window_.get()));
  Edit& edit = GetEdit();
  DispatchEvent([&] { edit.UserSetText(text); });
}

HBRUSH EditPeer::ControlColor(HDC dc) {
  const Palette& look = host_.Look();
  if (!look.Dark()) return nullptr;
  SetTextColor(dc, look.Color().text);
  SetBkColor(dc, look.Color().field);
  return look.FieldBrush();
}

LRESULT EditPeer::Character(WPARAM wParam, LPARAM lParam) {
  const auto unit = wchar_t(wParam);
  // A character outside the basic plane comes as two messages; the handler sees it whole.
  if (IS_HIGH_SURROGATE(unit)) {
    highSurrogate_ = unit;
    return 0;
  }
  char32_t key = unit;
  if (IS_LOW_SURROGATE(unit) && highSurrogate_) {
    key = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
  }
  highSurrogate_ = 0;

  char32_t entered = 0;
  bool handled = false;
  Edit& edit = GetEdit();
  DispatchEvent([&] {
    entered = edit.UserKeyPress(key);
    handled = true;
  });
  // A handler that failed, or dropped the key: nothing reaches the field.
  if (!handled || entered == 0 || !window_.get()) return 0;
  // A single-line field enters no line breaks and would only beep at them.
  if (entered == U'\r' || entered == U'\n' || entered == 0x1B) return 0;
  if (entered < 0x10000) return DefSubclassProc(window_.get(), WM_CHAR, WPARAM(entered), lParam);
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
      if (GetEdit().GetImeMode() == ImeMode::kClose)
        ImmAssociateContextEx(window_.get(), nullptr, 0);
      break;
    case WM_NCPAINT:
      if (host_.Look().Dark()) {
        const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
        PaintFieldFrame(window_.get(), host_.Look());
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
    if (!text.empty() || &line != &memo.Lines().front()) text += "\r\n";
    text += line;
  }
  return WideFromUtf8(text);
}

}  // namespace

ControlPeer::WindowRecipe MemoPeer::Recipe() const {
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
  const Palette& look = host_.Look();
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
  // name and its ProgID) moves to the next tab stop instead of showing as a box. An item wider
  // than the box scrolls into view sideways (the bar shows only then).
  return {L"LISTBOX",
          LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | WS_VSCROLL |
              WS_HSCROLL,
          WS_EX_CLIENTEDGE, L""};
}

// A list box scrolls sideways only as far as it is told: the widest item in the list's font,
// tabs at the list's own stops (every eight average characters when none are set), and a
// character's room for the margins around the text.
void ListBoxPeer::FitHorizontalExtent() {
  HWND list = window_.get();
  UniqueWindowDc dc = DcOf(list);
  const auto font = SelectInto(dc.get().dc, FontOfWindow(list));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.get().dc, &metrics);
  int widest = 0;
  for (const std::string& item : GetList().Items()) {
    const std::wstring text = WideFromUtf8(item);
    const DWORD size =
        GetTabbedTextExtentW(dc.get().dc, text.c_str(), int(text.size()), 0, nullptr);
    widest = std::max(widest, int(LOWORD(size)));
  }
  SendMessageW(list, LB_SETHORIZONTALEXTENT, WPARAM(widest + metrics.tmAveCharWidth), 0);
}

void ListBoxPeer::MirrorItems() {
  SendMessageW(window_.get(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(window_.get(), LB_RESETCONTENT, 0, 0);
  for (const std::string& item : GetList().Items()) {
    const std::wstring text = WideFromUtf8(item);
    SendMessageW(window_.get(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(window_.get(), LB_SETCURSEL, WPARAM(GetList().ItemIndex()), 0);
  FitHorizontalExtent();
  SendMessageW(window_.get(), WM_SETREDRAW, TRUE, 0);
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
  const int index = int(SendMessageW(window_.get(), LB_GETCURSEL, 0, 0));
  ListBox& list = GetList();
  DispatchEvent([&] { list.UserSelect(index); });
}

HBRUSH ListBoxPeer::ControlColor(HDC dc) {
  const Palette& look = host_.Look();
  if (!look.Dark()) return nullptr;
  SetTextColor(dc, look.Color().text);
  SetBkColor(dc, look.Color().field);
  return look.FieldBrush();
}

LRESULT ListBoxPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT) {
    // Another font (another DPI) measures the items anew.
    const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
    FitHorizontalExtent();
    return result;
  }
  if (message == WM_NCPAINT && host_.Look().Dark()) {
    const LRESULT result = DefSubclassProc(window_.get(), message, wParam, lParam);
    PaintFieldFrame(window_.get(), host_.Look());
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
  if (!host_.Look().Dark()) return DefSubclassProc(window_.get(), message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      // The form's background shows through; the controls inside are the form's windows.
      return 1;
    case WM_PAINT: {
      const PaintDc dc(window_.get());
      PaintGroupFrame(window_.get(), dc.get(), host_.Look());
      const std::wstring caption = WideFromUtf8(static_cast<const GroupBox&>(component_).Caption());
      if (!caption.empty()) {
        const auto selectFont = SelectInto(dc.get(), FontOfWindow(window_.get()));
        SetTextColor(dc.get(), host_.Look().Color().text);
        SetBkColor(dc.get(), host_.Look().Color().window);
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
  RECT client;
  GetClientRect(window_.get(), &client);
  const Image& image = GetImage();
  const engine::Raster& picture = image.Picture();
  if (!picture.Empty()) {
    const RECT dest = PictureRect(picture.Width(), picture.Height(), client.right, client.bottom,
                                  image.Stretch(), image.Proportional(), image.Center());
    // Made when first drawn, not at every change: a picture replaced before the next paint
    // costs nothing; then only a new picture, layout or view size makes it again.
    if (!pictureCurrent_ || !EqualRect(&dest, &pictureDest_) ||
        !EqualRect(&client, &pictureClient_)) {
      picture_ = DibPicture(picture, dest, client);
      pictureDest_ = dest;
      pictureClient_ = client;
      pictureCurrent_ = true;
    }
    picture_.Draw(dc.get());
    ExcludeClipRect(dc.get(), dest.left, dest.top, dest.right, dest.bottom);
  } else if (!pictureCurrent_) {
    picture_ = DibPicture();
    pictureCurrent_ = true;
  }
  FillRect(dc.get(), &client,
           host_.Look().Dark() ? host_.Look().WindowBrush() : GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT ImagePeer::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return DefSubclassProc(window_.get(), message, wParam, lParam);
  }
}
}  // namespace rectiq::ui::win32
