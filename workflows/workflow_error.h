#pragma once
// What the workflows refuse before they ask anything of the CAD application.

#include <stdexcept>

namespace rectiq::workflows {

// An input a workflow cannot take: a polyline that is no trapezoid, a path that cannot be typed
// on the CAD command line.
class WorkflowError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace rectiq::workflows
