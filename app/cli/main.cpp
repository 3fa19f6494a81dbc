#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define RECTIQ_ISATTY(fd) _isatty(fd)
#include "platform/win32/program_arguments.h"
#else
#include <unistd.h>
#define RECTIQ_ISATTY(fd) isatty(fd)
#endif

#include "app/cli/cli.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // argv is in the ANSI code page, which cannot hold every file name; the arguments are taken
  // from the UTF-16 command line instead, and what we print is UTF-8 on the console too.
  (void)argc, (void)argv;
  const rectiq::platform::win32::Utf8ConsoleOutput utf8Console;
  std::vector<std::string> args = rectiq::platform::win32::CommandLineArguments();
  if (!args.empty()) args.erase(args.begin());
#else
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
  return rectiq::app::RunCli(args, std::cout, std::cerr, RECTIQ_ISATTY(2) != 0);
}
