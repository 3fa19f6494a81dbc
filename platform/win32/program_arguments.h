#pragma once
// The process's command line in UTF-8 on Windows (see also platform/console.h).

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

}  // namespace rectiq::platform::win32
