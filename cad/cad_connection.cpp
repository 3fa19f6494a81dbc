#include "cad/cad_connection.h"

#include <cstdint>
#include <exception>
#include <string>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "cad/running_objects.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/texts.h"
#include "platform/trace.h"
#include "platform/window_handle.h"

namespace rectiq::cad {

namespace {

// The AutoCAD-compatible window states.
constexpr std::int32_t kMinimized = 2;
constexpr std::int32_t kMaximized = 3;

constexpr int kActivationPauseMs = 100;
constexpr int kFirstPollPauseMs = 200;
constexpr int kPollPauseMs = 100;

// Not quiescent, as the state object that `stateMethod` returns says. Throws when it cannot say.
bool AskBusy(const Variant& app, const std::string& stateMethod) {
  const Variant state = app.AsDispatch()->Call(stateMethod);
  return !state.AsDispatch()->Get("IsQuiescent").AsBool();
}

}  // namespace

std::optional<std::int64_t> ApplicationWindowHandle(Dispatch& application) {
  try {
    return platform::SignificantWindowHandle(application.Get("HWND").AsInt64());
  } catch (const AutomationError& error) {
    if (ClassifyConnectionFailure(error) != ConnectionFailure::kNotCompatible) throw;
    platform::ReportSwallowed("ApplicationWindowHandle: no window to bring forward", error);
    return std::nullopt;
  }
}

bool GetTargetCAD(const Target& target, Variant& app, bool activate, ConnectionFailure* failure) {
  if (failure) *failure = ConnectionFailure::kNone;
  try {
    app = Variant(CurrentRunningObjects().GetActiveObject(target.ProgID()));
    if (activate) {
      const DispatchPtr application = app.AsDispatch();
      if (application->Get("WindowState").AsInt() == kMinimized) {
        application->Put("WindowState", Variant(kMaximized));
      }
      // Some families do not tell their window: the user brings it forward, nothing else needs it.
      if (const std::optional<std::int64_t> handle = ApplicationWindowHandle(*application)) {
        platform::CurrentDesktop().SetForegroundWindow(*handle);
        platform::CurrentClock().Sleep(kActivationPauseMs);
      }
    }
    return true;
  } catch (const std::exception& error) {
    // The caller tells the user why, from `failure`.
    platform::ReportSwallowed("GetTargetCAD: not attached", error);
    if (failure) *failure = ClassifyConnectionFailure(error);
    app = Variant();
    return false;
  }
}

void ReportConnectionFailure(const Target& target, ConnectionFailure failure, LogList& log,
                             MessageBoxes& boxes) {
  const std::string line = ConnectionFailureLine(target, failure);
  log.AppendLog(line);
  if (failure == ConnectionFailure::kNotRegistered ||
      failure == ConnectionFailure::kNotCompatible) {
    boxes.ShowMessage(line);
  }
}

Variant GetActiveDocument(const Target& target, Dispatch& application, LogList& log) {
  try {
    return application.Get("ActiveDocument");
  } catch (const AutomationError& error) {
    if (ClassifyConnectionFailure(error) == ConnectionFailure::kNotCompatible) {
      log.AppendLog(ConnectionFailureLine(target, ConnectionFailure::kNotCompatible));
    }
    throw;
  }
}

ConnectionFailure ClassifyConnectionFailure(const std::exception& error) {
  const auto* automation = dynamic_cast<const AutomationError*>(&error);
  if (!automation) return ConnectionFailure::kNoAnswer;
  switch (automation->Code()) {
    case hresult::kInvalidClassString:
    case hresult::kClassNotRegistered:
      return ConnectionFailure::kNotRegistered;
    case hresult::kOperationUnavailable:
      return ConnectionFailure::kNotRunning;
    // A member the object model of AutoCAD-compatible applications has, or IDispatch itself,
    // unknown to the object that runs under the ProgID.
    case hresult::kUnknownName:
    case hresult::kMemberNotFound:
    case hresult::kNoInterface:
      return ConnectionFailure::kNotCompatible;
    default:
      return ConnectionFailure::kNoAnswer;
  }
}

std::string ConnectionFailureLine(const Target& target, ConnectionFailure failure) {
  const std::string named = target.Name() + " (" + target.ProgID() + ")";
  switch (failure) {
    case ConnectionFailure::kNone:
      break;
    case ConnectionFailure::kNotRegistered:
      return platform::Text(platform::TextKey::kNotRegistered) + named;
    case ConnectionFailure::kNotRunning:
      return platform::Text(platform::TextKey::kNotRunning) + named;
    case ConnectionFailure::kNotCompatible:
      return platform::Text(platform::TextKey::kNotCompatible) + named;
    case ConnectionFailure::kNoAnswer:
      return platform::Text(platform::TextKey::kNoAnswer) + named;
  }
  return "";
}

bool IsCADBusy(const Target& target, const Variant& app) {
  const std::vector<std::string>& methods = target.Rules().busyStateMethods;
  for (std::size_t i = 0; i < methods.size(); ++i) {
    try {
      return AskBusy(app, methods[i]);
    } catch (const std::exception& error) {
      // The family's next state object, if it has one; a CAD application that cannot answer at
      // all counts as idle, so a wait never hangs on it.
      platform::ReportSwallowed(i + 1 < methods.size() ? "IsCADBusy: asking the other state object"
                                                       : "IsCADBusy: counted as idle",
                                error);
    }
  }
  return false;
}

void WaitUntilCADIdle(const Target& target, const Variant& app, int maxPolls, MessagePump& pump) {
  platform::CurrentClock().Sleep(kFirstPollPauseMs);
  int polls = 0;
  while (IsCADBusy(target, app)) {
    platform::CurrentClock().Sleep(kPollPauseMs);
    pump.PumpMessages();
    ++polls;
    // ">=" rather than "==": a bound of 0 or less must end the wait too, not make it endless.
    if (polls >= maxPolls) return;
  }
}

}  // namespace rectiq::cad
