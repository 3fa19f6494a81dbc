#pragma once
// What the component layer asks of a windowing system. A backend gives every component a peer
// (on Windows: its own window) that mirrors the component's state, delivers what the user does
// back to the component, and provides the application-wide services: message boxes, the
// message pump, modal loops, the visual style.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/seam.h"
#include "ui/component_values.h"

namespace rectiq::ui {

class Component;
class Form;

// The native counterpart of one component.
class Peer {
 public:
  virtual ~Peer() = default;
  // `property` of the component has a new value; the peer reads it from the component.
  virtual void PropertyChanged(Property property) = 0;
};

// The width of a form's frame on each side, caption included, at 96 DPI.
struct FrameExtents {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The visual style could not be applied.
class StyleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system would not make a component's window.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // A peer for `component`, which is still being built (see Component's constructor).
  virtual std::unique_ptr<Peer> CreatePeer(Component& component) = 0;
  virtual FrameExtents FrameOf(BorderStyle style) = 0;

  // Start-up: prepares the user-interface thread (on Windows a single-threaded COM apartment).
  virtual void InitializeApplication() = 0;
  virtual void SetMainFormOnTaskBar(bool onTaskBar) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Applies the named visual style to all windows; throws StyleError.
  virtual void ApplyStyle(const std::string& name) = 0;

  // A message box with an OK button at the default position; returns when it is closed.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Runs the modal loop of `form`, already shown, until its modal result is set; returns it.
  virtual ModalResult RunModal(Form& form) = 0;
  // Runs the message loop of the application until the main form closes.
  virtual void Run(Form& mainForm) = 0;
  // Dispatches the window messages that wait, then returns.
  virtual void ProcessMessages() = 0;
};

using BackendSeam = platform::Seam<Backend>;
inline Backend& CurrentBackend() {
  return BackendSeam::Current();
}

}  // namespace rectiq::ui
