#pragma once
// The objects a document hands out about its view: Utility, whose TranslateCoordinates moves
// points between the world and the current user coordinate system, and the active viewport,
// whose corners say where it lies in the drawing window.

#include <functional>
#include <memory>

#include "simcad/object.h"
#include "simcad/view_frame.h"

namespace simcad {

// The coordinate systems TranslateCoordinates knows (AcCoordinateSystem).
inline constexpr int kWorldCoordinates = 0;  // acWorld
inline constexpr int kUcsCoordinates = 1;    // acUCS

class Utility : public Object {
 public:
  // `ucs` answers the document's current UCS at the time of each call.
  Utility(std::shared_ptr<Context> context, std::function<Ucs()> ucs);
};

class Viewport : public Object {
 public:
  // `corners` answers the current viewport's place at the time of each call.
  Viewport(std::shared_ptr<Context> context, std::function<ViewportCorners()> corners);
};

}  // namespace simcad
