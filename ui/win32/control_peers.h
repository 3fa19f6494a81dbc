/*
 * Ties component kinds to native windows, with the component as the source of truth. Recipe gives
 * the window class, styles and first text, Apply pushes a changed property to the window, and
 * Command turns the window's notices into component events. ControlMessage handles messages first
 * and hands those it does not answer to DefSubclassProc. The peers keep only the state that input
 * and drawing need.
 */
#pragma once
// The control peers: buttons and speed buttons, check boxes, labels, edit fields, the memo, list
// boxes, group boxes and image views.

#include <windows.h>

#include <string>

#include "ui/controls.h"
#include "ui/win32/picture_view.h"
#include "ui/win32/window_peer.h"

namespace rectiq::ui::win32 {

class ButtonPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;

 private:
  // One class serves two component types, so this test must come before a cast of component_ to
  // either.
  bool Speed() const { return component_.Kind() == ComponentKind::kSpeedButton; }
  const std::string& Caption() const;
  // Set by the first WM_MOUSEMOVE, which also requests one WM_MOUSELEAVE; that message clears it,
  // so tracking is requested once per visit.
  bool hot_ = false;
};

class CheckBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
};

class LabelPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
  // If either side is not positive, both come from the text; an empty caption gives no width but
  // one line's height.
  RECT Placement() const override;
};

class EditPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;
  HBRUSH ControlColor(HDC dc) override;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;

 private:
  Edit& GetEdit() const { return static_cast<Edit&>(component_); }
  LRESULT Character(WPARAM wParam, LPARAM lParam);
  // First half of a surrogate pair, 0 when none waits: D83D followed by DE00 reaches the key
  // handler as U+1F600.
  wchar_t highSurrogate_ = 0;
  // While true, Command ignores EN_CHANGE.
  bool settingText_ = false;
};

class MemoPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  HBRUSH ControlColor(HDC dc) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
};

class ListBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void Command(WORD code) override;
  HBRUSH ControlColor(HDC dc) override;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;

 private:
  ListBox& GetList() const { return static_cast<ListBox&>(component_); }
  // Refills the list with redrawing off, then sets the selection again, since LB_RESETCONTENT
  // drops it.
  void MirrorItems();
  void FitHorizontalExtent();
};

class GroupBoxPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
  bool TakesTabStop() const override { return false; }
};

class ImagePeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  WindowRecipe Recipe() const override;
  void Apply(Property property) override;
  bool TakesTabStop() const override { return false; }

 private:
  Image& GetImage() const { return static_cast<Image&>(component_); }
  void Paint();
  DibPicture picture_;  // of the component's picture, which it does not copy whole
  RECT pictureDest_{};
  RECT pictureClient_{};
  // False makes the next Paint rebuild picture_; the two rectangles above reveal a changed layout
  // or view size without it.
  bool pictureCurrent_ = false;
};

}  // namespace rectiq::ui::win32
