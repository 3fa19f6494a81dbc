#pragma once
// Outlets: how the layers below the main window reach it. Each role is a small interface
// declared once, in the lowest layer that needs it; each layer's `...Outlets` interface is the
// set of roles it uses. The main window implements every role once, so a line appended by the
// picking and one appended by a correction go to the same log list. Roles inherit virtually
// into the outlets, so that an outlets interface made of several others holds each role once.
// The correction itself takes and gives values (workflows/correction_pipeline.h).

#include <string>

namespace rectiq::cad {

// The log list: one line at a time, in the order of the request's steps.
class LogList {
 public:
  virtual void AppendLog(const std::string& line) = 0;

 protected:
  ~LogList() = default;
};

// Dispatches the window messages that wait, so the window repaints during long work.
class MessagePump {
 public:
  virtual void PumpMessages() = 0;

 protected:
  ~MessagePump() = default;
};

// The source image's path and its pixel size ("640 x 480").
class SourceFields {
 public:
  virtual void ShowSourcePath(const std::string& path) = 0;
  virtual void ShowSourceSize(const std::string& size) = 0;

 protected:
  ~SourceFields() = default;
};

// The source and result views.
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
                    public virtual LogList,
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
                       public virtual MessagePump,
                       public virtual LogList,
                       public virtual MessageBoxes {
 protected:
  ~CommandOutlets() = default;
};

}  // namespace rectiq::cad
