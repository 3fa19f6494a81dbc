#include "ui/win32/win32_backend.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/desktop.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_handle.h"
#include "ui/win32/control_peers.h"
#include "ui/win32/dpi.h"
#include "ui/win32/form_peer.h"

namespace rectiq::ui::win32 {

using platform::win32::WideFromUtf8;

Win32Backend::Win32Backend() {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);
  FormPeer::RegisterWindowClass();
}

Win32Backend::~Win32Backend() = default;

HWND Win32Backend::WindowOf(Component& component) {
  WindowPeer* peer = WindowPeer::Of(component);
  return peer ? peer->HandleNeeded() : nullptr;
}

void Win32Backend::AddForm(FormPeer* form) {
  forms_.push_back(form);
}

void Win32Backend::RemoveForm(FormPeer* form) {
  std::erase(forms_, form);
}

FormPeer* Win32Backend::FormOfWindow(HWND window) const {
  const auto found = std::find_if(forms_.begin(), forms_.end(),
                                  [window](FormPeer* form) { return form->Handle() == window; });
  return found == forms_.end() ? nullptr : *found;
}

std::unique_ptr<Peer> Win32Backend::CreatePeer(Component& component) {
  switch (component.Kind()) {
    case ComponentKind::kForm:
      return std::make_unique<FormPeer>(*this, component);
    case ComponentKind::kButton:
    case ComponentKind::kSpeedButton:
      return std::make_unique<ButtonPeer>(*this, component);
    case ComponentKind::kCheckBox:
      return std::make_unique<CheckBoxPeer>(*this, component);
    case ComponentKind::kEdit:
      return std::make_unique<EditPeer>(*this, component);
    case ComponentKind::kLabel:
      return std::make_unique<LabelPeer>(*this, component);
    case ComponentKind::kImage:
      return std::make_unique<ImagePeer>(*this, component);
    case ComponentKind::kMemo:
      return std::make_unique<MemoPeer>(*this, component);
    case ComponentKind::kListBox:
      return std::make_unique<ListBoxPeer>(*this, component);
    case ComponentKind::kGroupBox:
      return std::make_unique<GroupBoxPeer>(*this, component);
  }
  return nullptr;
}

FrameExtents Win32Backend::FrameOf(BorderStyle style) {
  const RECT rect = WindowRectForClient(0, 0, FormPeer::StyleOf(style, {}),
                                        FormPeer::ExStyleOf(style), kDesignDpi);
  return {-rect.left, -rect.top, rect.right, rect.bottom};
}

void Win32Backend::InitializeApplication() {
  if (apartment_ && SUCCEEDED(apartment_->Result())) return;
  // The automation calls to the CAD application and the OLE message filter need the
  // user-interface thread to be a single-threaded apartment.
  apartment_.emplace();
}

void Win32Backend::ApplyStyle(const std::string& name) {
  if (name != kDarkStyleName) throw StyleError("Style '" + name + "' not found.");
  palette_ = Palette(true);
  for (FormPeer* form : forms_) form->ApplyLook();
}

void Win32Backend::ShowMessage(const std::string& text, const std::string& caption) {
  HWND owner = GetActiveWindow();
  // A minimised or hidden owner would hide its message box with it.
  if (owner && (IsIconic(owner) || !IsWindowVisible(owner))) owner = nullptr;
  UINT flags = MB_OK;
  // Without an owner the box still keeps the user from our other windows, and shows above the
  // main window, which stays on top.
  if (!owner) flags |= MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND;
  MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), flags);
}

ModalResult Win32Backend::RunModal(Form& form) {
  // The form's window disables its owner while it is shown modally.
  WindowOf(form);
  MSG message;
  while (form.GetModalResult() == ModalResult::kNone && !terminated_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT: the application ends; the outer loop must see it too.
      terminated_ = true;
      PostQuitMessage(int(message.wParam));
      break;
    }
    if (got == -1) break;
    Dispatch(message);
  }
  if (form.GetModalResult() == ModalResult::kNone) form.SetModalResult(ModalResult::kCancel);
  return form.GetModalResult();
}

void Win32Backend::Run(Form& mainForm) {
  // What the shell shows for the open-folder command belongs to the main window while it runs.
  struct ShellOwner {
    explicit ShellOwner(HWND window) {
      platform::win32::TheSystemDesktop().SetOwnerWindow(platform::win32::HandleValueOf(window));
    }
    ~ShellOwner() { platform::win32::TheSystemDesktop().SetOwnerWindow(0); }
  } shellOwner{WindowOf(mainForm)};
  MSG message;
  while (!terminated_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
}

void Win32Backend::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(message);
  }
}

void Win32Backend::Terminate() {
  terminated_ = true;
  PostMessageW(nullptr, WM_NULL, 0, 0);
}

void Win32Backend::Dispatch(MSG& message) {
  if (message.hwnd) {
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root && FormOfWindow(root) && IsDialogMessageW(root, &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace rectiq::ui::win32

// The windows of a Windows program are real windows.
template <>
rectiq::ui::Backend& rectiq::platform::Seam<rectiq::ui::Backend>::Default() {
  static rectiq::ui::win32::Win32Backend backend;
  return backend;
}
