#include "cad/cad_connection.h"

#include <cstdint>
#include <exception>
#include <string>

#include "cad/dispatch.h"
#include "cad/running_objects.h"
#include "cad/target_cad.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "platform/desktop.h"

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

bool GetTargetCAD(Variant& app, bool activate) {
  try {
    app = Variant(CurrentRunningObjects().GetActiveObject(TargetProgID));
    if (activate) {
      const DispatchPtr application = app.AsDispatch();
      if (application->Get("WindowState").AsInt() == kMinimized) {
        application->Put("WindowState", Variant(kMaximized));
      }
      // The window handle as a 32-bit integer: Win32 handles are only 32 bits significant.
      const auto handle = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(application->Get("HWND").AsInt64() & 0xFFFFFFFF));
      platform::CurrentDesktop().SetForegroundWindow(handle);
      platform::CurrentClock().Sleep(kActivationPauseMs);
    }
    return true;
  } catch (const std::exception&) {
    // Not registered, not running or not answering: the command ends without a word.
    app = Variant();
    return false;
  }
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
      } catch (const std::exception&) {
        return AskBusy(app, second);
      }
    }
    if (progId.find("ZWCAD") != std::string::npos) return AskBusy(app, "GetZcadState");
    return AskBusy(app, "GetAcadState");
  } catch (const std::exception&) {
    // A CAD application that cannot answer counts as idle, so a wait never hangs on it.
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
