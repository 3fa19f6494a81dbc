#pragma once
// The tool's link to the running CAD application: attaching to it, asking whether it is busy,
// and the bounded wait after a command line.

#include "cad/variant.h"
#include "engine/outlets.h"

namespace rectiq::cad {

// Attaches to the instance running under TargetProgID; with `activate`, maximises it when it is
// minimised and brings its window forward. False on any failure (then `app` is empty).
bool GetTargetCAD(Variant& app, bool activate);

// True when the CAD application says it is not quiescent; false when idle or when it cannot be
// asked.
bool IsCADBusy(const Variant& app);

// Returns when the CAD application is idle or after `maxPolls` busy answers; `pump` dispatches
// the main window's messages after each busy poll.
void WaitUntilCADIdle(const Variant& app, int maxPolls, engine::MessagePump& pump);

}  // namespace rectiq::cad
