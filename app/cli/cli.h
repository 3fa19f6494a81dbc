#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace rectiq::app {

// Exit statuses of rectiq-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs rectiq-cli with `args` (without the program name). `progressIsTerminal` says whether
// progress lines may go to `err` (only when it is a terminal).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool progressIsTerminal);

}  // namespace rectiq::app
