#include "simcad/view_objects.h"

namespace simcad {

Utility::Utility(std::shared_ptr<Context> context, std::function<Ucs()> ucs)
    : Object(std::move(context), "Utility") {
  // TranslateCoordinates(point, from, to, displacement[, normal]): between the world and the UCS
  // only; the display and paper-space systems are not modelled and refused as unknown codes.
  DefineMethod("TranslateCoordinates", [ucs = std::move(ucs)](Args args) {
    if (args.size() != 4 && args.size() != 5) ExpectArgs(args, 4);
    const Point point = PointFromVariant(args[0].Value());
    const int from = args[1].Value().AsInt();
    const int to = args[2].Value().AsInt();
    const bool displacement = args[3].Value().AsInt() != 0;
    for (const int system : {from, to}) {
      if (system != kWorldCoordinates && system != kUcsCoordinates) {
        InvalidArgument("Invalid coordinate system.");
      }
    }
    Ucs frame = ucs();
    if (displacement) frame.origin = {};
    Point result = point;
    if (from == kUcsCoordinates) result = WorldFromUcs(result, frame);
    if (to == kUcsCoordinates) result = UcsFromWorld(result, frame);
    return PointVariant(result);
  });
}

Viewport::Viewport(std::shared_ptr<Context> context, std::function<ViewportCorners()> corners)
    : Object(std::move(context), "Viewport") {
  DefineGet("Name", [](Args args) {
    ExpectArgs(args, 0);
    return Variant("*Active");
  });
  DefineGet("LowerLeftCorner", [corners](Args args) {
    ExpectArgs(args, 0);
    const ViewportCorners c = corners();
    return Variant::Doubles({c.left, c.bottom});
  });
  DefineGet("UpperRightCorner", [corners](Args args) {
    ExpectArgs(args, 0);
    const ViewportCorners c = corners();
    return Variant::Doubles({c.right, c.top});
  });
}

}  // namespace simcad
