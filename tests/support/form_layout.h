#pragma once
// Where a form's controls are declared to go, and what every layout of the tool keeps: each
// control belongs to its form, lies inside the form's client area and is clear of the others but
// for a frame and what it holds. The numbers themselves are said once, in the forms'
// constructors; the tests compare with them (the Windows ones at the DPI the system runs at).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/component.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace rectiq::testing {

// A control with its declared bounds moved into the form's client area: a frame's controls are
// placed by the frame's origin.
struct DesignedPlace {
  const ui::Control* control;
  platform::PixelRect bounds;
};

inline void CollectDesignedPlaces(const ui::Control& parent, int left, int top,
                                  std::vector<DesignedPlace>& places) {
  for (const ui::Control* control : parent.Children()) {
    const platform::PixelRect& b = control->GetBounds();
    places.push_back({control, {left + b.left, top + b.top, b.width, b.height}});
    CollectDesignedPlaces(*control, left + b.left, top + b.top, places);
  }
}

// Every control of `form`, frames before what they hold.
inline std::vector<DesignedPlace> DesignedPlaces(const ui::Form& form) {
  std::vector<DesignedPlace> places;
  CollectDesignedPlaces(form, 0, 0, places);
  return places;
}

// Whether `control` sits in `container`, directly or within a frame that does.
inline bool IsWithin(const ui::Control& control, const ui::Control& container) {
  for (const ui::Control* p = control.Parent(); p; p = p->Parent()) {
    if (p == &container) return true;
  }
  return false;
}

// Shown, itself and every frame it sits in.
inline bool IsShown(const ui::Control& control) {
  for (const ui::Control* c = &control; c && !dynamic_cast<const ui::Form*>(c); c = c->Parent()) {
    if (!c->Visible()) return false;
  }
  return true;
}

// The text a control shows on itself; empty for one that shows none (fields, views, lists).
inline std::string CaptionOf(const ui::Control& control) {
  switch (control.Kind()) {
    case ui::ComponentKind::kButton:
      return static_cast<const ui::Button&>(control).Caption();
    case ui::ComponentKind::kSpeedButton:
      return static_cast<const ui::SpeedButton&>(control).Caption();
    case ui::ComponentKind::kCheckBox:
      return static_cast<const ui::CheckBox&>(control).Caption();
    case ui::ComponentKind::kLabel:
      return static_cast<const ui::Label&>(control).Caption();
    case ui::ComponentKind::kGroupBox:
      return static_cast<const ui::GroupBox&>(control).Caption();
    default:
      return "";
  }
}

inline bool Overlap(const platform::PixelRect& a, const platform::PixelRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The declared layout of `form`: its controls are exactly `controls` (a control that never made
// it into the form, or one nobody listed, shows), every shown one inside the client area (a
// control sized to its text by its origin), and no two shown ones overlapping but for a frame and
// what it holds and the pairs in `designedToTouch`.
inline void ExpectDeclaredLayout(
    const ui::Form& form, const std::vector<const ui::Control*>& controls,
    const std::vector<std::pair<const ui::Control*, const ui::Control*>>& designedToTouch = {}) {
  const std::vector<DesignedPlace> places = DesignedPlaces(form);
  std::set<const ui::Control*> found, listed(controls.begin(), controls.end());
  for (const DesignedPlace& p : places) found.insert(p.control);
  for (const ui::Control* control : listed) {
    EXPECT_TRUE(found.count(control)) << control->Name() << " is not in the form";
  }
  for (const ui::Control* control : found) {
    EXPECT_TRUE(listed.count(control)) << control->Name() << " is in the form but not listed";
  }

  for (const DesignedPlace& p : places) {
    if (!IsShown(*p.control)) continue;
    SCOPED_TRACE(p.control->Name());
    const platform::PixelRect& b = p.bounds;
    EXPECT_GE(b.left, 0);
    EXPECT_GE(b.top, 0);
    EXPECT_GE(b.width, 0);
    EXPECT_GE(b.height, 0);
    EXPECT_LE(b.left + std::max(b.width, 1), form.ClientWidth());
    EXPECT_LE(b.top + std::max(b.height, 1), form.ClientHeight());
    for (const DesignedPlace& other : places) {
      if (other.control == p.control || !IsShown(*other.control) ||
          IsWithin(*p.control, *other.control) || IsWithin(*other.control, *p.control)) {
        continue;
      }
      const bool touches = std::count(designedToTouch.begin(), designedToTouch.end(),
                                      std::pair{p.control, other.control}) +
                               std::count(designedToTouch.begin(), designedToTouch.end(),
                                          std::pair{other.control, p.control}) >
                           0;
      EXPECT_EQ(Overlap(b, other.bounds), touches) << "against " << other.control->Name();
    }
  }
}

}  // namespace rectiq::testing
