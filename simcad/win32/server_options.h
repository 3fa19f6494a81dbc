#pragma once
// The command line of simcad-server.exe.

#include <stdexcept>
#include <string>
#include <vector>

namespace simcad::server {

struct ServerOptions {
  std::string progId;           // --progid: the ProgID the application runs under
  std::string scene;            // --scene: the scene file (JSON) to load
  std::string journal;          // --journal: where each call's journal line goes ("" for nowhere)
  bool registerProgId = false;  // --register: write HKCR\PROGID\CLSID when it is missing
};

struct UsageError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

inline constexpr const char* kUsage =
    "usage: simcad-server.exe --progid PROGID --scene SCENE.json [--register] [--journal FILE]";

// `args` without the program's name. Throws UsageError for an unknown option, a missing value
// or a missing --progid or --scene.
ServerOptions ParseServerOptions(const std::vector<std::string>& args);

}  // namespace simcad::server
