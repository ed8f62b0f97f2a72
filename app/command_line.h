#pragma once

#include <string>
#include <string_view>
#include <vector>

// The viewer's command line. Options are looked up in one table
// (command_line.cpp) that also gives the --help text; operands (arguments
// that are not options) are collected in order and checked against how many
// the viewer takes.

namespace vobix {

// Exit status for a command line the program does not understand (EX_USAGE).
inline constexpr int kExitUsage = 64;

enum class CommandAction {
  kRun,         // start the viewer
  kHelp,        // print the usage text and exit 0
  kVersion,     // print the version and exit 0
  kCheckSetup,  // print what the viewer would find, exit 0 or 1
  kUsageError,  // print the error and a hint on standard error, exit 64
};

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  // The operands, in order (none are taken yet).
  std::vector<std::string> operands;
  // For kUsageError: what was wrong, without the program name.
  std::string error;
};

// Parses argv[1..argc-1]. "--" ends the options; "-" alone is an operand.
// --help and --version win over anything else on the line.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The --help text, ending with a newline.
std::string UsageText(std::string_view program);
// The --version text, ending with a newline.
std::string VersionText(std::string_view program);
// The two lines written to standard error for a usage error.
std::string UsageErrorText(std::string_view program, const CommandLine& line);

}  // namespace vobix
