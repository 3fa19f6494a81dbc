// Command lines of console programs on Windows.
// Supports: the UTF-16 command line split into arguments by the system's rules, in UTF-8; UTF-8
// output on the console while the program runs.
// Does not: expand wildcards (the C runtime's optional globbing), or change output that goes to
// a file or a pipe (it stays UTF-8 bytes).

#include "platform/win32/program_arguments.h"

#include <io.h>

#include <cstdio>

#include "platform/console.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/win32/local_memory.h"
#include "platform/win32/wide_text.h"

namespace rectiq::platform::win32 {

std::vector<std::string> CommandLineArguments() {
  return SplitCommandLine(GetCommandLineW());
}

std::vector<std::string> SplitCommandLine(const std::wstring& commandLine) {
  std::vector<std::string> result;
  // CommandLineToArgvW answers an empty line with the program's own path.
  if (commandLine.find_first_not_of(L" \t") == std::wstring::npos) return result;
  int count = 0;
  const UniqueLocalMemory<wchar_t**> arguments(CommandLineToArgvW(commandLine.c_str(), &count));
  if (!arguments) return result;
  for (int i = 0; i < count; ++i) result.push_back(Utf8FromWide(arguments.get()[i]));
  return result;
}

}  // namespace rectiq::platform::win32

namespace rectiq::platform {

std::vector<std::string> ProgramArguments(int, char**) {
  return win32::CommandLineArguments();
}

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

Utf8ConsoleOutput::Utf8ConsoleOutput() {
  const UINT previous = GetConsoleOutputCP();  // 0 without a console
  if (previous != 0 && previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) previous_ = previous;
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

}  // namespace rectiq::platform
