#pragma once
// What the console programs (rectiq-cli and its helpers) need of the system: their arguments in
// UTF-8, whether standard error is a terminal, and a console that shows UTF-8 as such.

#include <string>
#include <vector>

namespace rectiq::platform {

// The program's arguments in UTF-8, its name first. On Windows they come from the UTF-16
// command line: main()'s argv holds them in the ANSI code page, which turns characters outside
// it (Japanese names on a Western system) into '?'. Elsewhere they are argv as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// True when standard error goes to a terminal, where a progress line is worth drawing.
bool StandardErrorIsTerminal();

// While it lives, a Windows console shows UTF-8 output as such; the console's previous code
// page comes back afterwards, since the console belongs to the shell. Nothing elsewhere.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  [[maybe_unused]] unsigned previous_ = 0;  // 0: nothing to restore; Windows only
};

}  // namespace rectiq::platform
