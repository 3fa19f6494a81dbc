#pragma once

#include <string>

namespace rectiq::workflows {

// The main window's log list (the hidden memo): diagnostic lines of one request, in order.
class LogList {
 public:
  virtual ~LogList() = default;
  virtual void ClearLog() = 0;
  virtual void AppendLog(const std::string& line) = 0;
};

}  // namespace rectiq::workflows
