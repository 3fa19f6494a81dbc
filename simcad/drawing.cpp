/*
 * Creates entities on the drawing's shared context and appends them, so that the order of creation
 * is the drawing order. It also supplies on-screen selections, scripted ones first.
 */
#include "simcad/drawing.h"

namespace simcad {

std::shared_ptr<RasterImage> Drawing::AddRasterImage(RasterImage::Placement placement) {
  auto image = std::make_shared<RasterImage>(context_, std::move(placement));
  entities_.push_back(image);
  return image;
}

std::shared_ptr<LightweightPolyline> Drawing::AddLightweightPolyline(std::vector<Point> vertices,
                                                                     bool closed) {
  auto polyline = std::make_shared<LightweightPolyline>(context_, std::move(vertices), closed);
  entities_.push_back(polyline);
  return polyline;
}

std::shared_ptr<HeavyPolyline> Drawing::AddHeavyPolyline(std::vector<Point> vertices, bool closed) {
  auto polyline = std::make_shared<HeavyPolyline>(context_, std::move(vertices), closed);
  entities_.push_back(polyline);
  return polyline;
}

int Drawing::IndexOf(const Entity& entity) const {
  for (std::size_t i = 0; i < entities_.size(); ++i) {
    // Compares addresses, so an equal copy of an entity does not count as being in the drawing.
    if (entities_[i].get() == &entity) return int(i);
  }
  return -1;
}

Pick Drawing::NextPick(const EntityFilter& filter) {
  // A scripted pick is used up once and skips the filter here; only the interactive picker
  // receives it.
  if (!picks_.empty()) {
    Pick pick = std::move(picks_.front());
    picks_.pop_front();
    return pick;
  }
  if (picker_) return picker_(filter);
  return Pick::EndEmpty();
}

}  // namespace simcad
