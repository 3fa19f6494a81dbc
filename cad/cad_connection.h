#pragma once
// The tool's link to the running CAD application: attaching to it, asking whether it is busy,
// and the bounded wait after a command line.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "cad/dispatch.h"
#include "cad/outlets.h"
#include "cad/target_cad.h"
#include "cad/variant.h"

namespace rectiq::cad {

// Why a command could not reach the CAD application, as far as the answers tell.
enum class ConnectionFailure {
  kNone,
  kNotRegistered,  // no class is registered under the ProgID
  kNotRunning,     // registered, but no instance runs
  kNotCompatible,  // it runs but does not speak the AutoCAD-compatible object model
  kNoAnswer,       // it runs but failed the call (busy with a modal dialog, gone meanwhile, ...)
};

// Attaches to the instance of `target` that runs under its ProgID; with `activate`, maximises it
// when it is minimised and brings its window forward (an application that does not tell its window
// handle is not brought forward: activating it is only a convenience). False on any failure (then
// `app` is empty and `failure`, when given, says why).
bool GetTargetCAD(const Target& target, Variant& app, bool activate,
                  ConnectionFailure* failure = nullptr);

// What a failed call on the way to the application's document says about the application.
ConnectionFailure ClassifyConnectionFailure(const std::exception& error);

// The log line that tells the user why the command did not reach the target, "NAME (PROGID)".
std::string ConnectionFailureLine(const Target& target, ConnectionFailure failure);

// Tells the user why a command did not reach the CAD application: a line in the log list, and a
// message box for a setup that cannot work (a ProgID no class answers to, an application of
// another kind). Not for one that is not running: the user may simply not have started it.
void ReportConnectionFailure(const Target& target, ConnectionFailure failure, LogList& log,
                             MessageBoxes& boxes);

// The application's ActiveDocument. When the application does not know that member it is no
// AutoCAD-compatible application, and the log list says so (naming `target`) before the failure
// goes on.
Variant GetActiveDocument(const Target& target, Dispatch& application, LogList& log);

// The application's window handle, cut to its significant bits (platform::SignificantWindowHandle);
// nothing when the application does not answer it.
std::optional<std::int64_t> ApplicationWindowHandle(Dispatch& application);

// True when the CAD application says it is not quiescent, asked through the state objects the
// target's product rules name; false when idle or when it cannot be asked.
bool IsCADBusy(const Target& target, const Variant& app);

// Returns when the CAD application is idle or after `maxPolls` busy answers; `pump` dispatches
// the main window's messages after each busy poll.
void WaitUntilCADIdle(const Target& target, const Variant& app, int maxPolls, MessagePump& pump);

}  // namespace rectiq::cad
