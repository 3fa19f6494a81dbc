/*
 * Starts the tool: prepares console output and raster memory, drops the program name so that the
 * command comes first, and returns RunCli's result as the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "platform/console.h"
#include "platform/raster_memory.h"

int main(int argc, char** argv) {
  const rectiq::platform::Utf8ConsoleOutput utf8Console;
  rectiq::platform::UseHugePagesForRasters();
  std::vector<std::string> args = rectiq::platform::ProgramArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  return rectiq::app::RunCli(args, std::cout, std::cerr,
                             rectiq::platform::StandardErrorIsTerminal());
}
