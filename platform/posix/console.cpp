#include "platform/console.h"

#include <unistd.h>

namespace rectiq::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

// Terminals here take UTF-8 as it is.
Utf8ConsoleOutput::Utf8ConsoleOutput() = default;
Utf8ConsoleOutput::~Utf8ConsoleOutput() = default;

}  // namespace rectiq::platform
