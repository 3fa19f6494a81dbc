#include "cad/cad_connection.h"

#include <cstdint>
#include <exception>
#include <string>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "cad/running_objects.h"
#include "cad/target_cad.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/texts.h"
#include "platform/trace.h"

namespace rectiq::cad {

namespace {

// The AutoCAD-compatible window states.
constexpr std::int32_t kMinimized = 2;
constexpr std::int32_t kMaximized = 3;

constexpr int kActivationPauseMs = 100;
constexpr int kFirstPollPauseMs = 200;
constexpr int kPollPauseMs = 100;

// The product version is the number the ProgID ends with ("GCAD.Application.24"); older
// ProgIDs end otherwise and count as version 20.
int ProgIDVersion(const std::string& progId) {
  constexpr int kDefaultVersion = 20;
  if (progId.size() < 2) return kDefaultVersion;
  const char tens = progId[progId.size() - 2];
  const char ones = progId[progId.size() - 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return kDefaultVersion;
  return (tens - '0') * 10 + (ones - '0');
}

// Not quiescent, as the state object that `stateMethod` returns says. Throws when it cannot say.
bool AskBusy(const Variant& app, const char* stateMethod) {
  const Variant state = app.AsDispatch()->Call(stateMethod);
  return !state.AsDispatch()->Get("IsQuiescent").AsBool();
}

}  // namespace

std::optional<std::int64_t> ApplicationWindowHandle(Dispatch& application) {
  try {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(application.Get("HWND").AsInt64() & 0xFFFFFFFF));
  } catch (const AutomationError& error) {
    if (ClassifyConnectionFailure(error) != ConnectionFailure::kNotCompatible) throw;
    platform::ReportSwallowed("ApplicationWindowHandle: no window to bring forward", error);
    return std::nullopt;
  }
}

bool GetTargetCAD(Variant& app, bool activate, ConnectionFailure* failure) {
  if (failure) *failure = ConnectionFailure::kNone;
  try {
    app = Variant(CurrentRunningObjects().GetActiveObject(TargetProgID));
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

void ReportConnectionFailure(ConnectionFailure failure, engine::LogList& log, MessageBoxes& boxes) {
  const std::string line = ConnectionFailureLine(failure);
  log.AppendLog(line);
  if (failure == ConnectionFailure::kNotRegistered ||
      failure == ConnectionFailure::kNotCompatible) {
    boxes.ShowMessage(line);
  }
}

Variant GetActiveDocument(Dispatch& application, engine::LogList& log) {
  try {
    return application.Get("ActiveDocument");
  } catch (const AutomationError& error) {
    if (ClassifyConnectionFailure(error) == ConnectionFailure::kNotCompatible) {
      log.AppendLog(ConnectionFailureLine(ConnectionFailure::kNotCompatible));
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

std::string ConnectionFailureLine(ConnectionFailure failure) {
  const std::string target = TargetName + " (" + TargetProgID + ")";
  switch (failure) {
    case ConnectionFailure::kNone:
      break;
    case ConnectionFailure::kNotRegistered:
      return platform::Text(platform::TextKey::kNotRegistered) + target;
    case ConnectionFailure::kNotRunning:
      return platform::Text(platform::TextKey::kNotRunning) + target;
    case ConnectionFailure::kNotCompatible:
      return platform::Text(platform::TextKey::kNotCompatible) + target;
    case ConnectionFailure::kNoAnswer:
      return platform::Text(platform::TextKey::kNoAnswer) + target;
  }
  return "";
}

bool IsCADBusy(const Variant& app) {
  const std::string progId = platform::AsciiUpperCase(TargetProgID);
  try {
    if (progId.find("GCAD") != std::string::npos) {
      // GstarCAD moved its state object to the AutoCAD name with version 24; ask the other name
      // when the expected one does not answer.
      const bool acadFirst = ProgIDVersion(TargetProgID) >= 24;
      const char* first = acadFirst ? "GetAcadState" : "GetGcadState";
      const char* second = acadFirst ? "GetGcadState" : "GetAcadState";
      try {
        return AskBusy(app, first);
      } catch (const std::exception& error) {
        platform::ReportSwallowed("IsCADBusy: asking the other state object", error);
        return AskBusy(app, second);
      }
    }
    if (progId.find("ZWCAD") != std::string::npos) return AskBusy(app, "GetZcadState");
    return AskBusy(app, "GetAcadState");
  } catch (const std::exception& error) {
    // A CAD application that cannot answer counts as idle, so a wait never hangs on it.
    platform::ReportSwallowed("IsCADBusy: counted as idle", error);
    return false;
  }
}

void WaitUntilCADIdle(const Variant& app, int maxPolls, engine::MessagePump& pump) {
  platform::CurrentClock().Sleep(kFirstPollPauseMs);
  int polls = 0;
  while (IsCADBusy(app)) {
    platform::CurrentClock().Sleep(kPollPauseMs);
    pump.PumpMessages();
    ++polls;
    // ">=" rather than "==": a bound of 0 or less must end the wait too, not make it endless.
    if (polls >= maxPolls) return;
  }
}

}  // namespace rectiq::cad
