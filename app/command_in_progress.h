#pragma once
// Commands of the main window do not nest. The CAD commands and the correction workflows pump
// window messages while they wait for the CAD application (and COM may dispatch during a call),
// so a click on another button could start a second command in the middle of the first one:
// a second attachment typed into a command line that still waits for a point, a picking that
// deletes the selection set the first one is filling.
//
// Each command handler that pumps messages on its way (Button6Click, Button7Click, Button9Click,
// and Button4Click, whose modal dialog runs a message loop) opens with
//
//   const CommandInProgress command;
//   if (!command.Entered()) return;  // another command runs: this click is ignored
//
// The guard marks the command as running for its own lifetime, on every path out of the
// handler, exceptions included. One user-interface thread, so a plain flag is enough. Button8Click
// only starts Explorer and returns: nothing can run in the middle of it.

namespace rectiq::app {

class CommandInProgress {
 public:
  CommandInProgress() : entered_(!running_) { running_ = true; }
  ~CommandInProgress() {
    if (entered_) running_ = false;
  }
  CommandInProgress(const CommandInProgress&) = delete;
  CommandInProgress& operator=(const CommandInProgress&) = delete;

  // False when another command was already running when this one was clicked.
  bool Entered() const { return entered_; }

  // True while any command of the main window runs.
  static bool Running() { return running_; }

 private:
  static inline bool running_ = false;
  bool entered_;
};

}  // namespace rectiq::app
