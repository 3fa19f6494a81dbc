#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define RECTIQ_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define RECTIQ_ISATTY(fd) isatty(fd)
#endif

#include "app/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return rectiq::app::RunCli(args, std::cout, std::cerr, RECTIQ_ISATTY(2) != 0);
}
