#pragma once
// The component layer in the VCL's place. A component keeps its own state (caption, position,
// check mark, items...); a per-component peer from the backend mirrors it on the screen. A
// property set here reaches the peer; what the user does there comes back through the
// component's "User..." entry points, which update the state and run the handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixel_rect.h"
#include "ui/component_values.h"

namespace rectiq::ui {

class Form;
class Peer;

struct Font {
  std::string name;  // "" inherits the parent's font
  int size = 0;      // points; 0 when given by height
  int height = 0;    // character height in pixels at 96 DPI; 0 when given by size
  friend bool operator==(const Font&, const Font&) = default;
};

class Component;
using NotifyEvent = std::function<void(Component* sender)>;
// The typed character, which the handler may replace; 0 drops it.
using KeyPressEvent = std::function<void(Component* sender, char32_t& key)>;

class Component {
 public:
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  ComponentKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  Peer* GetPeer() const { return peer_.get(); }

 protected:
  // Asks the current backend for this component's peer. The peer must not read the component
  // while it is being created: the derived parts do not exist yet.
  Component(ComponentKind kind, std::string name);
  void Changed(Property property);

 private:
  ComponentKind kind_;
  std::string name_;
  std::unique_ptr<Peer> peer_;
};

// A component with a place on the screen.
class Control : public Component {
 public:
  ~Control() override;

  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }
  // The form this control lies on (itself for a form).
  Form* ParentForm();

  // Position and size in pixels at 96 dots per inch, relative to the parent's client area (for a
  // form: the screen; for a form, width and height are the outer size).
  const platform::PixelRect& GetBounds() const { return bounds_; }
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, bounds_.top, bounds_.width, bounds_.height); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Tooltip text; shown only when ShowHint is on.
  const std::string& Hint() const { return hint_; }
  bool ShowHint() const { return showHint_; }
  void SetHint(std::string hint, bool show = true);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  // The control's own font where it has one, else the parent's.
  Font EffectiveFont() const;
  void SetFont(Font font);

 protected:
  Control(ComponentKind kind, Control* parent, std::string name);

 private:
  Control* parent_;
  std::vector<Control*> children_;
  platform::PixelRect bounds_;
  bool visible_;  // forms start hidden, controls visible
  bool enabled_ = true;
  std::string hint_;
  bool showHint_ = false;
  bool tabStop_ = false;
  Font font_;
};

}  // namespace rectiq::ui
