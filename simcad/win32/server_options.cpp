/*
 * Reads the arguments in one pass from left to right, then checks the required ones, so their
 * order is free.
 */
#include "simcad/win32/server_options.h"

namespace simcad::server {

ServerOptions ParseServerOptions(const std::vector<std::string>& args) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--register") {
      options.registerProgId = true;
      continue;
    }
    // A repeated option overwrites its earlier value: the last one wins.
    std::string* target = option == "--progid"    ? &options.progId
                          : option == "--scene"   ? &options.scene
                          : option == "--journal" ? &options.journal
                                                  : nullptr;
    if (!target) throw UsageError("unknown option " + option);
    // The bounds test must come first, as it guards args[i + 1].
    if (i + 1 == args.size() || args[i + 1].empty()) throw UsageError(option + " needs a value");
    *target = args[++i];
  }
  // Empty here means never given, since the loop refuses empty values.
  if (options.progId.empty()) throw UsageError("--progid is missing");
  if (options.scene.empty()) throw UsageError("--scene is missing");
  return options;
}

}  // namespace simcad::server
