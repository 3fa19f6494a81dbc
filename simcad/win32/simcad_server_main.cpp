// simcad-server.exe: the simulated CAD application as a real automation server. It loads a
// scene, puts its application object into the running-object table under the class that the
// ProgID names (so GetActiveObject finds it as it finds a real CAD application) and shows the
// drawing window, where the person picks while SelectOnScreen waits and answers the prompts of
// the command line.
//
//   simcad-server.exe --progid PROGID --scene SCENE.json [--register] [--journal FILE]
//
// A Windows program without a console: what it has to say goes to the journal file, and a
// failure at start, without one, to a message box. Exit status: 0 after the window closed, 1 on
// a failure at start, 2 on a usage error.

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/win32/com_error.h"
#include "cad/win32/exposed_dispatch.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/program_arguments.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_handle.h"
#include "simcad/application.h"
#include "simcad/scene.h"
#include "simcad/scene_json.h"
#include "simcad/win32/class_registration.h"
#include "simcad/win32/journal_file.h"
#include "simcad/win32/server_options.h"
#include "simcad/win32/view_window.h"

namespace simcad::server {

namespace {

using rectiq::cad::win32::CallObserver;
using rectiq::cad::win32::ComError;
using rectiq::cad::win32::ExposeDispatch;
using rectiq::platform::win32::HandleValueOf;

// The thread's single-threaded apartment, for the server's lifetime.
class ServerApartment {
 public:
  ServerApartment() {
    if (FAILED(apartment_.Result())) throw ComError("CoInitializeEx", apartment_.Result());
  }

 private:
  rectiq::platform::win32::ComApartment apartment_;
};

// The application object in the running-object table until this goes.
class ActiveObjectRegistration {
 public:
  ActiveObjectRegistration(IUnknown* object, const CLSID& classId) {
    const HRESULT result = RegisterActiveObject(object, classId, ACTIVEOBJECT_STRONG, &cookie_);
    if (FAILED(result)) throw ComError("RegisterActiveObject", result);
  }
  ~ActiveObjectRegistration() { RevokeActiveObject(cookie_, nullptr); }
  ActiveObjectRegistration(const ActiveObjectRegistration&) = delete;
  ActiveObjectRegistration& operator=(const ActiveObjectRegistration&) = delete;

 private:
  DWORD cookie_ = 0;
};

// The scene's application, running under the ProgID of the command line (whose product it
// takes unless the scene names one).
std::shared_ptr<Application> LoadSceneApplication(const std::string& path,
                                                  const std::string& progId) {
  Scene scene = LoadSceneFile(path);
  scene.progId = progId;
  return BuildApplication(scene);
}

std::string ClassIdText(const CLSID& classId) {
  wchar_t text[64];
  StringFromGUID2(classId, text, 64);
  return rectiq::platform::win32::Utf8FromWide(text);
}

int Run(const ServerOptions& options, std::optional<JournalFile>& journal) {
  // Window pixels are device pixels, so the view is SCREENSIZE pixels whatever the scaling.
  SetProcessDPIAware();
  ServerApartment apartment;
  const CLSID classId = ClassIdForProgID(options.progId, options.registerProgId);

  std::shared_ptr<Application> application = LoadSceneApplication(options.scene, options.progId);

  ViewWindow window(application, "SimCAD - " + application->GetPersonality().product + " [" +
                                     options.progId + "]");
  application->SetWindowHandle(HandleValueOf(window.FrameWindow()));
  application->ActiveDocument()->SetWindowHandle(HandleValueOf(window.DrawingWindow()));

  const auto syncJournal = [&] {
    if (journal) journal->Sync(*application);
  };
  window.SetOnPersonInput(syncJournal);
  application->ActiveDocument()->GetDrawing().SetInteractivePicker([&](const EntityFilter& filter) {
    // SelectOnScreen's line is in the file while the user picks.
    syncJournal();
    return window.PickInteractively(filter);
  });
  const auto observer = std::make_shared<const CallObserver>([&] {
    syncJournal();
    window.Refresh();
  });

  auto exposed = ExposeDispatch(application, observer);
  {
    ActiveObjectRegistration registration(exposed.get(), classId);
    if (journal)
      journal->Note("simcad-server: " + options.progId + " runs as " + ClassIdText(classId));
    syncJournal();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Clients that still hold the object learn that it is gone instead of reaching a dead one.
  application->Disconnect();
  CoDisconnectObject(exposed.get(), 0);
  syncJournal();
  return 0;
}

// Where a failure at start goes: the journal when there is one, else a message box.
void Report(std::optional<JournalFile>& journal, const std::string& text) {
  if (journal) {
    journal->Note(text);
    return;
  }
  MessageBoxW(nullptr, rectiq::platform::win32::WideFromUtf8(text).c_str(), L"simcad-server",
              MB_OK | MB_ICONERROR);
}

}  // namespace

}  // namespace simcad::server

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace simcad::server;
  std::vector<std::string> args = rectiq::platform::win32::CommandLineArguments();
  if (!args.empty()) args.erase(args.begin());
  std::optional<JournalFile> journal;
  try {
    const ServerOptions options = ParseServerOptions(args);
    if (!options.journal.empty()) journal.emplace(options.journal);
    return Run(options, journal);
  } catch (const UsageError& error) {
    Report(journal, std::string("simcad-server: ") + error.what() + "\n" + kUsage);
    return 2;
  } catch (const std::exception& error) {
    Report(journal, std::string("simcad-server: error: ") + error.what());
    return 1;
  }
}
