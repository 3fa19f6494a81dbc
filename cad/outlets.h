#pragma once
// The roles of the main window that the CAD conversation adds to the warp's (engine/outlets.h),
// and the outlets of the picking and of the CAD commands made of them.

#include <string>

#include "engine/outlets.h"

namespace rectiq::cad {

// Edit3 and Edit1: the source image's path and its pixel size ("640 x 480").
class SourceFields {
 public:
  virtual void ShowSourcePath(const std::string& path) = 0;
  virtual void ShowSourceSize(const std::string& size) = 0;

 protected:
  ~SourceFields() = default;
};

// Image1 and Image2.
class ImageViews {
 public:
  virtual void ClearImageViews() = 0;  // both emptied

 protected:
  ~ImageViews() = default;
};

// The main window gets out of the way while the user works in the CAD application.
class WindowState {
 public:
  virtual void MinimizeMainWindow() = 0;
  virtual void RestoreMainWindow() = 0;  // shown, window state back to normal

 protected:
  ~WindowState() = default;
};

class MessageBoxes {
 public:
  virtual void ShowMessage(const std::string& text) = 0;  // default position

 protected:
  ~MessageBoxes() = default;
};

// The main window as the picking sees it.
class PickOutlets : public virtual SourceFields,
                    public virtual engine::LogList,
                    public virtual ImageViews,
                    public virtual WindowState,
                    public virtual MessageBoxes {
 protected:
  ~PickOutlets() = default;
};

// The main window as the CAD commands see it: minimised while the CAD application works, its
// messages dispatched between the polls of the wait, and told why when the CAD application
// cannot be reached.
class CommandOutlets : public virtual WindowState,
                       public virtual engine::MessagePump,
                       public virtual engine::LogList,
                       public virtual MessageBoxes {
 protected:
  ~CommandOutlets() = default;
};

}  // namespace rectiq::cad
