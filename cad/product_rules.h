#pragma once
// What the tool does differently for each family of CAD products, chosen by the target's ProgID.
// The rules live in one table (product_rules.cpp); the steps that differ look them up here.

#include <string>
#include <vector>

namespace rectiq::cad {

enum class CaptureRoute {
  kWindowCopy,  // the drawing window's pixels, copied from its device context
  kExport,      // a bitmap of the view that the CAD application writes ("_.BMPOUT")
};

enum class ZoomForm {
  kZoomWindow,       // the application's ZoomWindow, once
  kZoomWindowTwice,  // ZoomWindow twice
  kCommandLine,      // "_.ZOOM _W" and the two corners typed into the command line
};

// Every rule decided for one ProgID.
struct ProductRules {
  // The state methods that tell whether the application is busy, asked in this order: a later
  // one only when an earlier one does not answer.
  std::vector<std::string> busyStateMethods;
  // The typed attach command up to the opening quote of the image path.
  std::string attachCommand;
  CaptureRoute captureRoute = CaptureRoute::kWindowCopy;
  ZoomForm zoomForm = ZoomForm::kZoomWindow;

  friend bool operator==(const ProductRules&, const ProductRules&) = default;
};

ProductRules ProductRulesFor(const std::string& progId);

}  // namespace rectiq::cad
