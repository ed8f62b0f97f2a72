#pragma once

#include <string>
#include <string_view>
#include <vector>

// The viewer's command line. Options are looked up in one table
// (command_line.cpp) that also gives the --help text; operands (arguments
// that are not options) are collected in order and checked against how many
// the viewer takes. Qt's own options (-platform NAME, -display NAME, -reverse,
// ...) belong to Qt: they are passed over here with their values, Qt takes
// them out of the argument list when the application object is made, and the
// viewer then reads what Qt left.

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
  // The values of Qt's -platform and -display options; empty when not given.
  std::string platform;
  std::string display;
};

// What decides which display Qt tries to reach: the environment's variables.
struct DisplayEnvironment {
  std::string qpaPlatform;     // QT_QPA_PLATFORM
  std::string x11Display;      // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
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

// Whether there is anything to show a window on: a platform chosen on the
// command line or in QT_QPA_PLATFORM, a -display, DISPLAY or WAYLAND_DISPLAY.
bool DisplayNamed(const CommandLine& line, const DisplayEnvironment& env);
// The one line written to standard error when the window system that Qt
// was to use could not be reached: it names the display (or the platform).
std::string UnreachableDisplayText(std::string_view program, const CommandLine& line,
                                   const DisplayEnvironment& env);
// The one line written to standard error when Qt could not find the
// platform plugin `plugin` ("wayland", "xcb", ...) that it was to show the
// window through: it names the plugin, the display it was for and the
// package that brings it.
std::string MissingPlatformPluginText(std::string_view program, std::string_view plugin,
                                      const CommandLine& line, const DisplayEnvironment& env);

}  // namespace vobix
