/*
 * Keeps a form component and its top-level window in step, in both directions. Changes to the
 * component arrive in PropertyChanged and are carried to the window; moves, resizes, closing and
 * activation arrive through WindowProc and Message and are carried back to the component. While
 * the code writes into the component it holds reporting_, which makes PropertyChanged return at
 * once, so a change does not bounce back to the window. HandleNeeded creates the window on first
 * need, with the tooltip and the controls after it, and sets dpi_, on which later sizes and fonts
 * depend.
 */
#include "ui/win32/form_peer.h"

#include <commctrl.h>

#include <utility>

#include "platform/scoped_flag.h"
#include "platform/win32/wide_text.h"
#include "ui/application.h"
#include "ui/win32/dark_look.h"
#include "ui/win32/dpi.h"

namespace rectiq::ui::win32 {

using platform::win32::WideFromUtf8;

// ---------------------------------------------------------------------------------------------
// Forms

FormPeer::FormPeer(PeerHost& host, Component& component) : ControlHost(host, component) {
  // The host is handed a bare pointer, so the destructor has to take it out again.
  host_.AddForm(this);
}

FormPeer::~FormPeer() {
  host_.RemoveForm(this);
  // A form destroyed while still shown modally would otherwise leave its owner disabled, deaf to
  // mouse and keyboard.
  if (disabledOwner_) EnableWindow(disabledOwner_, TRUE);
  tooltip_.reset();
  // The window goes before the fonts its controls might still hold.
  if (window_.get()) {
    RemovePropW(window_.get(), kPeerProperty);
    window_.reset();
  }
}

ATOM FormPeer::RegisterWindowClass() {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = WindowProc;
  form.hInstance = Instance();
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.hIcon = LoadIconW(Instance(), L"MAINICON");
  form.lpszClassName = kFormClass;
  ATOM atom = RegisterClassExW(&form);
  // Registering a name a second time fails. The lookup then gives a nonzero result if the class is
  // already there, so zero means that no form window can be created.
  if (!atom) atom = ATOM(GetClassInfoExW(Instance(), kFormClass, &form));

  WNDCLASSEXW view{};
  view.cbSize = sizeof view;
  // A stretched or centred picture changes all over when the view's size does, so a resize
  // invalidates the whole view and not just the newly uncovered strip.
  view.style = CS_HREDRAW | CS_VREDRAW;
  view.lpfnWndProc = DefWindowProcW;
  view.hInstance = Instance();
  view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  view.lpszClassName = kImageViewClass;
  RegisterClassExW(&view);
  return atom;
}

// Example: kSingle with the system menu and minimize set, maximize not, gives WS_OVERLAPPED,
// WS_CAPTION, WS_SYSMENU and WS_MINIMIZEBOX. kNone returns early, so the icons have no effect on
// it.
DWORD FormPeer::StyleOf(BorderStyle border, const BorderIcons& icons) {
  DWORD style = 0;
  switch (border) {
    case BorderStyle::kNone:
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
  if (host_.MainFormOnTaskBar() && Application::Current().MainForm() == &GetForm()) {
    exStyle |= WS_EX_APPWINDOW;
  }
  return exStyle;
}

// The client size is scaled first and the frame is added afterwards, because a frame does not grow
// in proportion to the design size. A 400 x 300 client at 144 DPI becomes 600 x 450, plus the
// frame the system uses at that DPI.
SIZE FormPeer::OuterSize(UINT dpi) const {
  const ui::Form& form = GetForm();
  // The topmost bit says where the window stands among others and adds nothing to the frame, so it
  // is left out of the measurement.
  const RECT rect =
      WindowRectForClient(ScaleToDpi(form.ClientWidth(), dpi), ScaleToDpi(form.ClientHeight(), dpi),
                          Style(), ExStyle() & ~WS_EX_TOPMOST, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Writes the size into the component only. The flag keeps the resulting kBounds change from coming
// back through PropertyChanged, which would place the window and call this method again.
void FormPeer::KeepOuterSize(UINT dpi) {
  ui::Form& form = GetForm();
  const SIZE size = OuterSize(dpi);
  if (size.cx == form.Width() && size.cy == form.Height()) return;
  const platform::ScopedFlag reporting(reporting_);
  form.SetBounds(form.Left(), form.Top(), size.cx, size.cy);
}

// Returns the existing window or builds it. The new peer travels as the creation parameter;
// WindowProc attaches it during WM_NCCREATE, which is why window_ is already usable when
// CreateWindowExW returns.
HWND FormPeer::HandleNeeded() {
  if (window_.get()) return window_.get();
  ui::Form& form = GetForm();
  // The other forms are owned by the main form: they stay above it and leave the taskbar to it.
  HWND owner = nullptr;
  // Asking for the main form's handle may create that window first. The main form itself skips
  // this step and has no owner.
  if (ui::Form* main = Application::Current().MainForm(); main && main != &form) {
    if (WindowPeer* mainPeer = Of(*main)) owner = mainPeer->HandleNeeded();
  }
  // The window's own DPI is unknown until it exists, so it is created at the system DPI and placed
  // again if it lands elsewhere: a client width of 400 made at 96 DPI becomes 600 on a 144 DPI
  // monitor.
  const UINT systemDpi = SystemDpi();
  const SIZE size = OuterSize(systemDpi);
  HWND window =
      CreateWindowExW(ExStyle(), kFormClass, WideFromUtf8(form.Caption()).c_str(), Style(),
                      form.Left(), form.Top(), size.cx, size.cy, owner, nullptr, Instance(), this);
  if (!window) {
    throw WindowError("cannot create the window " + form.Name() + " (error " +
                      std::to_string(GetLastError()) + ")");
  }
  // WindowMoved and the WM_SIZE branch do nothing while dpi_ is zero, so it is set after creation,
  // when the window can be asked.
  dpi_ = DpiOfWindow(window);
  if (dpi_ != systemDpi) PlaceWindow();
  KeepOuterSize(dpi_);
  UseDarkTitleBar(window, host_.Look().Dark());

  // Not owned by the form: under Wine a window that owns another can no longer enter or leave
  // the topmost band, which the main window and the dialog do.
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 Instance(), nullptr));
  // A failed tooltip window is tolerated: the form is still created, just without it.
  if (tooltip_) {
    SendMessageW(tooltip_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(form.EffectiveFont())),
                 FALSE);
    if (host_.Look().Dark()) {
      UseDarkControlTheme(tooltip_.get(), true);
      SendMessageW(tooltip_.get(), TTM_SETTIPBKCOLOR, host_.Look().Color().tooltip, 0);
      SendMessageW(tooltip_.get(), TTM_SETTIPTEXTCOLOR, host_.Look().Color().text, 0);
    }
  }
  CreateControls(form);
  return window_.get();
}

// Goes from the outside in, so a container's peer is created before those of the controls inside
// it. Peers that already have a handle are passed over, but their children are still visited.
void FormPeer::CreateControls(Control& parent) {
  for (Control* child : parent.Children()) {
    auto* peer = dynamic_cast<ControlPeer*>(child->GetPeer());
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
  // SetWindowPos would move or resize the window in its present state, so the restored rectangle
  // is changed instead. The placement is read first so that its show state is written back
  // unchanged.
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
    // An owner that is already disabled is not recorded. Whoever disabled it must enable it, and
    // hiding this form must not do so too early.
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

// The topmost band is entered and left through SetWindowPos; setting WS_EX_TOPMOST in the window's
// style bits would not move it.
void FormPeer::ApplyTopmost() {
  SetWindowPos(window_.get(), GetForm().Topmost() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FormPeer::ApplyLook() {
  // A window not yet created needs nothing here, since HandleNeeded reads the current look itself.
  if (!window_.get()) return;
  UseDarkTitleBar(window_.get(), host_.Look().Dark());
  ForEachDescendant(GetForm(), [this](ControlPeer& peer) {
    if (peer.Handle()) UseDarkControlTheme(peer.Handle(), host_.Look().Dark());
  });
  // The frame flag takes in borders and scroll bars, which lie outside the client area, and the
  // child flag reaches the controls' own windows.
  RedrawWindow(window_.get(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void FormPeer::PropertyChanged(Property property) {
  // The change came from this peer, which has just read it from the window or worked it out, so
  // there is nothing to apply.
  if (reporting_) return;
  ui::Form& form = GetForm();
  if (!window_.get()) {
    // Before the window exists the outer size follows the DPI it will most likely get.
    if (property == Property::kBounds || property == Property::kBorder) KeepOuterSize(SystemDpi());
    // Showing the form creates the window. Other changes made before that need no storing, because
    // HandleNeeded and ApplyVisible read the form's properties afresh.
    if (property == Property::kVisible && form.Visible()) {
      HandleNeeded();
      ApplyVisible();
    }
    return;
  }
  switch (property) {
    case Property::kBounds:
      // The size is taken from the client size, not from the bounds just set; the outer size that
      // results is then written back to the component.
      PlaceWindow();
      KeepOuterSize(dpi_);
      break;
    case Property::kBorder: {
      // These bits are cleared before the new ones are added, so that nothing of the old border
      // survives. From kSizeable to kDialog, WS_THICKFRAME goes and WS_POPUP comes, while bits
      // outside the mask, such as WS_VISIBLE, stay.
      const DWORD frameBits =
          WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      const LONG_PTR style = GetWindowLongPtrW(window_.get(), GWL_STYLE);
      SetWindowLongPtrW(window_.get(), GWL_STYLE,
                        (style & ~LONG_PTR(frameBits)) | LONG_PTR(Style()));
      const LONG_PTR exStyle = GetWindowLongPtrW(window_.get(), GWL_EXSTYLE);
      SetWindowLongPtrW(
          window_.get(), GWL_EXSTYLE,
          (exStyle & ~LONG_PTR(WS_EX_DLGMODALFRAME)) | LONG_PTR(ExStyleOf(form.GetBorderStyle())));
      // The system goes on using the old frame until it is told that the style bits changed.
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
      // Two passes, so that every control has its new font before the first one is laid out.
      ForEachControl(form, &ControlPeer::ApplyFont);
      ForEachControl(form, &ControlPeer::Relayout);
      break;
    default:
      break;
  }
}

void FormPeer::WindowMoved() {
  // A minimised window reports a parking position off the screen and a maximised one fills its
  // monitor. Storing either would lose the place the window returns to.
  if (!dpi_ || IsIconic(window_.get()) || IsZoomed(window_.get())) return;
  RECT rect;
  if (!GetWindowRect(window_.get(), &rect)) return;
  ui::Form& form = GetForm();
  const platform::PixelRect bounds{rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top};
  if (bounds == form.GetBounds()) return;
  // Where the user (or the system) put the window is where the form is: the settings file and
  // the next showing of a dialog read it.
  const platform::ScopedFlag reporting(reporting_);
  form.SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
}

// Only the position of the suggested rectangle is used; the size is worked out again from the
// form's client size. dpi_ is set first because the fonts and the layout below depend on it.
void FormPeer::DpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  const SIZE size = OuterSize(dpi_);
  SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The controls and the tooltip must have their new fonts before the old ones are erased at the
  // end, or they would be left holding deleted fonts.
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
  // The first messages of a window can arrive before this one; they find no peer and get the
  // default handling.
  if (message == WM_NCCREATE) {
    auto* peer = static_cast<FormPeer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (peer) peer->Attach(window);
  }
  auto* peer = static_cast<FormPeer*>(FromHandle(window));
  // After this message the handle is dead, so the peer lets go of it and the default procedure
  // finishes the work.
  if (message == WM_NCDESTROY && peer) {
    peer->Detach();
    peer = nullptr;
  }
  if (!peer) return DefWindowProcW(window, message, wParam, lParam);
  // An exception must not travel through the system's code that called this procedure, so it is
  // reported here and the message counts as handled.
  try {
    return peer->Message(message, wParam, lParam);
  } catch (...) {
    ReportError();
    return 0;
  }
}

// A case that returns has dealt with the message; one that breaks lets the default procedure see
// it as well.
LRESULT FormPeer::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The form class has no background brush, so the background is filled here, and the 1 tells
    // the system that erasing is done.
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window_.get(), &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               host_.Look().Dark() ? host_.Look().WindowBrush() : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (auto* control = dynamic_cast<ControlPeer*>(FromHandle(reinterpret_cast<HWND>(lParam)))) {
        // A null brush means the control has no colours of its own to give, and the system's
        // default ones apply.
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
      if (!form.Modal() && Application::Current().MainForm() == &form) host_.Terminate();
      // The default handling would destroy the window at once; returning 0 after Close leaves its
      // fate to the form.
      DispatchEvent([&] { form.Close(); });
      return 0;
    }
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back to the same control, or to the first
      // one the Tab key reaches.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Focus in another window is not recorded, so the last control known in this form is kept.
        if (focus && IsChild(window_.get(), focus)) lastFocus_ = focus;
      } else if (!HIWORD(wParam)) {
        HWND target = lastFocus_;
        // Since it was noted, the control may have been destroyed, hidden or disabled, and its
        // handle may even belong to another window by now, hence the check that it is still inside
        // this form.
        if (!target || !IsWindow(target) || !IsChild(window_.get(), target) ||
            !IsWindowVisible(target) || !IsWindowEnabled(target)) {
          target = GetNextDlgTabItem(window_.get(), nullptr, FALSE);
        }
        SetFocus(target ? target : window_.get());
        // The default handling would move the focus to the form itself and undo the choice just
        // made.
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGED:
      WindowMoved();
      // This must go on to the default procedure, which sends WM_SIZE from here; returning 0 would
      // cut off the state tracking below.
      break;
    case WM_SIZE:
      // Sizes reported while the window is hidden do not count, so a state chosen before showing
      // is not overwritten.
      if (dpi_ && IsWindowVisible(window_.get())) {
        const WindowState state = wParam == SIZE_MINIMIZED   ? WindowState::kMinimized
                                  : wParam == SIZE_MAXIMIZED ? WindowState::kMaximized
                                                             : WindowState::kNormal;
        // The values up to SIZE_MAXIMIZED concern this window; the higher ones tell of another
        // window being maximised or restored.
        if (wParam <= SIZE_MAXIMIZED && state != GetForm().GetWindowState()) {
          // The user minimised or restored the window: the form's state follows.
          const platform::ScopedFlag reporting(reporting_);
          GetForm().SetWindowState(state);
        }
      }
      break;
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_.get(), message, wParam, lParam);
}

}  // namespace rectiq::ui::win32
