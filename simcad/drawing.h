#pragma once
// The drawing's model space (its entities in drawing order) and where on-screen selections come
// from: a script of picks for tests and the demo, or an interactive picker (the server's window).

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "simcad/entity.h"

namespace simcad {

class EntityFilter;

// One on-screen selection as the user ends it.
struct Pick {
  enum class Outcome {
    kPicked,      // the entities below were picked (those the filter admits are taken)
    kCancelled,   // the user pressed Esc and SelectOnScreen failed (as some products do)
    kEndedEmpty,  // the user ended the selection without picking: an empty set, no failure
  };
  Outcome outcome = Outcome::kPicked;
  std::vector<std::shared_ptr<Entity>> entities;  // in the order picked

  static Pick Of(std::vector<std::shared_ptr<Entity>> entities) {
    return {Outcome::kPicked, std::move(entities)};
  }
  static Pick Cancel() { return {Outcome::kCancelled, {}}; }
  static Pick EndEmpty() { return {Outcome::kEndedEmpty, {}}; }
};

// Lets the user pick on screen; gets the selection's filter.
using InteractivePicker = std::function<Pick(const EntityFilter& filter)>;

class Drawing {
 public:
  explicit Drawing(std::shared_ptr<Context> context) : context_(std::move(context)) {}

  std::shared_ptr<RasterImage> AddRasterImage(RasterImage::Placement placement);
  std::shared_ptr<LightweightPolyline> AddLightweightPolyline(std::vector<Point> vertices,
                                                              bool closed = false);
  std::shared_ptr<HeavyPolyline> AddHeavyPolyline(std::vector<Point> vertices, bool closed = false);

  // In drawing order: later entities are drawn over earlier ones.
  const std::vector<std::shared_ptr<Entity>>& Entities() const { return entities_; }
  // The entity's place in Entities(), -1 when it is not in the drawing.
  int IndexOf(const Entity& entity) const;
  bool Contains(const Entity& entity) const { return IndexOf(entity) >= 0; }

  // The next selections, in order; a selection with nothing scripted asks the interactive picker,
  // and without one ends empty.
  std::deque<Pick>& ScriptedPicks() { return picks_; }
  void ScriptPick(Pick pick) { picks_.push_back(std::move(pick)); }
  void SetInteractivePicker(InteractivePicker picker) { picker_ = std::move(picker); }
  Pick NextPick(const EntityFilter& filter);

  const std::shared_ptr<Context>& SharedContext() const { return context_; }

 private:
  std::shared_ptr<Context> context_;
  std::vector<std::shared_ptr<Entity>> entities_;
  std::deque<Pick> picks_;
  InteractivePicker picker_;
};

}  // namespace simcad
