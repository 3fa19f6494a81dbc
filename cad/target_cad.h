#pragma once
// The CAD application the tool talks to: the ProgID of its running instance, the name shown to
// the user, and the product rules that ProgID chooses. The main window holds the current one and
// hands it to every command; the rules are worked out when the value is made, not on each call.

#include <string>

#include "cad/product_rules.h"

namespace rectiq::cad {

class Target {
 public:
  // UTF-8, e.g. "BricscadApp.AcadApplication" and "BricsCAD". Any text is a target: an empty or
  // unknown ProgID gets the rules of every other product and fails to attach when asked.
  Target(std::string progId, std::string name);

  // The target before the user has chosen one (no settings file yet): BricsCAD.
  static Target Default();

  const std::string& ProgID() const { return progId_; }
  const std::string& Name() const { return name_; }
  const ProductRules& Rules() const { return rules_; }

  friend bool operator==(const Target&, const Target&) = default;

 private:
  std::string progId_;
  std::string name_;
  ProductRules rules_;
};

}  // namespace rectiq::cad
