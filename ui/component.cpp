/*
 * Keeps the state shared by the components and mirrors it to each one's peer. The setters store
 * the new value before calling Changed, so a peer that reads the component back finds the new
 * state. Bounds, visibility, enabling and tab stop report only real differences, while hint and
 * font report on every call. Parents and children point at each other without owning.
 */
#include "ui/component.h"

#include <algorithm>

#include "ui/backend_interface.h"

namespace rectiq::ui {

Component::Component(ComponentKind kind, std::string name)
    : kind_(kind), name_(std::move(name)), peer_(CurrentBackend().CreatePeer(*this)) {}

Component::~Component() = default;

void Component::Changed(Property property) {
  if (peer_) peer_->PropertyChanged(property);
}

Control::Control(ComponentKind kind, Control* parent, std::string name)
    : Component(kind, std::move(name)), parent_(parent), visible_(kind != ComponentKind::kForm) {
  // Children are listed in the order they were built.
  if (parent_) parent_->children_.push_back(this);
}

Control::~Control() {
  // Children are fields of the form and go before it; take this one out of its parent's list
  // so the parent never sees a freed child.
  if (parent_) std::erase(parent_->children_, this);
}

void Control::SetBounds(int left, int top, int width, int height) {
  const platform::PixelRect bounds{left, top, width, height};
  if (bounds == bounds_) return;
  bounds_ = bounds;
  Changed(Property::kBounds);
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed(Property::kVisible);
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(Property::kEnabled);
}

void Control::SetHint(std::string hint, bool show) {
  hint_ = std::move(hint);
  showHint_ = show;
  Changed(Property::kHint);
}

void Control::SetTabStop(bool tabStop) {
  if (tabStop == tabStop_) return;
  tabStop_ = tabStop;
  Changed(Property::kTabStop);
}

Font Control::EffectiveFont() const {
  // Only an empty name means inherit: a font with no name but size 12 still yields the parent's
  // whole font, size included. A control without a parent returns its own font, named or not.
  if (!font_.name.empty() || !parent_) return font_;
  return parent_->EffectiveFont();
}

void Control::SetFont(Font font) {
  font_ = std::move(font);
  Changed(Property::kFont);
}

}  // namespace rectiq::ui
