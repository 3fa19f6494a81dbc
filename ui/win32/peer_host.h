#pragma once
// What the peers ask of the backend that made them. Kept apart from the backend itself, which
// makes the peers, so that the peers' files never include the file that includes them.

#include "ui/win32/dark_look.h"

namespace rectiq::ui::win32 {

class FormPeer;

class PeerHost {
 public:
  // The look every window paints in.
  virtual const Palette& Look() const = 0;
  // Whether the main form's window has a button of its own on the taskbar.
  virtual bool MainFormOnTaskBar() const = 0;
  // The main form was closed: the message loop ends.
  virtual void Terminate() = 0;
  // The forms whose peers live now, for the dialog keys and the look.
  virtual void AddForm(FormPeer* form) = 0;
  virtual void RemoveForm(FormPeer* form) = 0;

 protected:
  ~PeerHost() = default;
};

}  // namespace rectiq::ui::win32
