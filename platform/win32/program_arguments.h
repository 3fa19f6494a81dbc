#pragma once
// The process's command line in UTF-8 on Windows, for console programs. Declared without Windows
// headers so that a program's main() can use it under #ifdef _WIN32.

#include <string>
#include <vector>

namespace rectiq::platform::win32 {

// The arguments of the running process, the program name first, split as the C runtime splits
// them (CommandLineToArgvW) but taken from the UTF-16 command line: main()'s argv holds them in
// the ANSI code page, which turns characters outside it (Japanese names on a Western system)
// into '?'.
std::vector<std::string> CommandLineArguments();

// `commandLine` split by the same rules (quotes, backslashes before quotes), in UTF-8.
std::vector<std::string> SplitCommandLine(const std::wstring& commandLine);

// While it lives, the console (if the output goes to one) shows UTF-8 output as such; the
// console's previous code page comes back afterwards, since the console belongs to the shell.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput();
  ~Utf8ConsoleOutput();
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  unsigned previous_ = 0;  // 0: nothing to restore
};

}  // namespace rectiq::platform::win32
