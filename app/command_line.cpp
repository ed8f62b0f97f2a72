/*
 * Turns the argument list into a CommandLine and builds the texts to print for it.
 * ParseCommandLine looks each argument up in the viewer's option table, then in Qt's, and records
 * an action, the operands and the first error; nothing here prints or exits, which is left to the
 * caller. UsageText walks the same option table, so the lookup and the help cannot drift apart.
 * The display functions combine the -platform and -display values noted while parsing with the
 * environment values the caller hands in.
 */
#include "app/command_line.h"

#include <array>

#ifndef VOBIX_VERSION
// Has to be a string literal, quotes included, because VersionText joins it to the literals beside
// it at compile time.
#define VOBIX_VERSION "0"
#endif

namespace vobix {
namespace {

struct OptionRow {
  // Matched whole: neither "--vers" nor "--version=1" finds a row.
  std::string_view name;
  CommandAction action;
  // Lines are parted by '\n', with none at the end; UsageText puts the indent before each.
  std::string_view help;
};

// Every option the viewer takes; --help prints them in this order.
constexpr std::array kOptions{
    OptionRow{"--check-setup", CommandAction::kCheckSetup,
              "print where the viewer looks for its settings, users and notes, what it\n"
              "finds there, and hints for common mistakes, then exit (no display is\n"
              "needed); with FILE, what the viewer would show of that note file; the\n"
              "exit status is 0 when the viewer would show notes, else 1"},
    OptionRow{"--help", CommandAction::kHelp, "print this help and exit"},
    OptionRow{"--version", CommandAction::kVersion, "print the version and exit"},
};

// How many operands the viewer takes: the note file to show.
constexpr std::size_t kMaxOperands = 1;

struct ToolkitOptionRow {
  // Spelled with one dash, since PassOverToolkitOption strips the first of two before comparing.
  std::string_view name;
  // A wrong false would leave the option's value in the list to be read as an argument of its own:
  // with "-title Notes", "Notes" would become the note file.
  bool takesValue;
};

// Qt's own options (QGuiApplication, QApplication and the X11 platform
// plugin), as Qt 6 reads them: "-name" or "--name", a value in the next
// argument, or after "=" for the three that allow it.
constexpr std::array kToolkitOptions{
    ToolkitOptionRow{"-platform", true},      ToolkitOptionRow{"-platformpluginpath", true},
    ToolkitOptionRow{"-platformtheme", true}, ToolkitOptionRow{"-plugin", true},
    ToolkitOptionRow{"-qwindowgeometry", true}, ToolkitOptionRow{"-geometry", true},
    ToolkitOptionRow{"-qwindowtitle", true},  ToolkitOptionRow{"-title", true},
    ToolkitOptionRow{"-qwindowicon", true},   ToolkitOptionRow{"-icon", true},
    ToolkitOptionRow{"-reverse", false},      ToolkitOptionRow{"-session", true},
    ToolkitOptionRow{"-testability", false},  ToolkitOptionRow{"-style", true},
    ToolkitOptionRow{"-stylesheet", true},    ToolkitOptionRow{"-widgetcount", false},
    ToolkitOptionRow{"-qmljsdebugger", true}, ToolkitOptionRow{"-display", true},
    ToolkitOptionRow{"-name", true},          ToolkitOptionRow{"-nograb", false},
    ToolkitOptionRow{"-dograb", false},       ToolkitOptionRow{"-visual", true},
};
constexpr std::array<std::string_view, 3> kToolkitInlineValue{"-style", "-stylesheet",
                                                              "-qmljsdebugger"};

// When argv[*i] is one of Qt's options, steps *i over it and its value,
// noting -platform's and -display's, and says so.
bool PassOverToolkitOption(int argc, const char* const* argv, int* i, CommandLine* line) {
  std::string_view arg = argv[*i];
  if (arg.starts_with("--")) arg.remove_prefix(1);
  for (std::string_view name : kToolkitInlineValue) {
    // The value sits in the same argument, so *i stays put. Testing for '=' right after the name
    // keeps "-stylesheet=a" from matching "-style", whose next character there is 's'; the
    // "-stylesheet" entry takes it instead.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') return true;
  }
  for (const ToolkitOptionRow& row : kToolkitOptions) {
    if (row.name != arg) continue;
    // An option that lacks its value at the end of the line is still passed over, and platform and
    // display keep what they had.
    if (!row.takesValue || *i + 1 >= argc) return true;
    // Leaves *i on the value; the caller's loop adds one more to reach the next argument.
    ++*i;
    const std::string_view value = argv[*i] != nullptr ? argv[*i] : "";
    // A repeated option overwrites the earlier value, so the last one counts.
    if (row.name == "-platform") line->platform = value;
    if (row.name == "-display") line->display = value;
    return true;
  }
  return false;
}

// The platform Qt will try first: the command line's, else QT_QPA_PLATFORM's
// first entry; empty for Qt's default.
std::string_view ChosenPlatform(const CommandLine& line, const DisplayEnvironment& env) {
  // The result is a view into line or env, so it must not be kept beyond them.
  std::string_view platform = !line.platform.empty() ? line.platform : env.qpaPlatform;
  // "wayland;xcb" becomes "wayland", and the next line cuts what follows a colon, so
  // "offscreen:a=b" becomes "offscreen". Without a separator find gives npos and substr keeps the
  // whole.
  platform = platform.substr(0, platform.find(';'));
  return platform.substr(0, platform.find(':'));
}

const OptionRow* FindOption(std::string_view arg) {
  if (arg == "-h") arg = "--help";
  for (const OptionRow& row : kOptions) {
    if (row.name == arg) return &row;
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  bool helpOrVersion = false;
  for (int i = 1; i < argc; ++i) {
    // A null entry reads as an empty argument, which ends up among the operands.
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The empty test must stand before front(), which needs at least one character. After "--"
    // even "--help" is an operand.
    if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
      line.operands.emplace_back(arg);
      continue;
    }
    const OptionRow* row = FindOption(arg);
    // The index goes by address because a Qt option may use up the following argument too.
    if (row == nullptr && PassOverToolkitOption(argc, argv, &i, &line)) continue;
    if (row == nullptr) {
      // The first unknown option is the one reported. The loop still goes on, since a later --help
      // has to win over the error.
      if (line.error.empty()) line.error = "unrecognized option '" + std::string(arg) + "'";
      continue;
    }
    if (row->action == CommandAction::kHelp || row->action == CommandAction::kVersion) {
      // The first of --help and --version wins over everything.
      if (!helpOrVersion) line.action = row->action;
      helpOrVersion = true;
    } else if (!helpOrVersion) {
      line.action = row->action;
    }
  }
  // For "--bogus --help" the noted error is dropped and the action stays kHelp. Returning here
  // also skips the operand checks, so the operands are as collected.
  if (helpOrVersion) {
    line.error.clear();
    return line;
  }
  if (line.error.empty() && line.operands.size() > kMaxOperands) {
    // With operands "a" and "b" the size 2 exceeds the limit of 1, and operands[1], "b", is the
    // first one too many.
    line.error = "unexpected argument '" + line.operands[kMaxOperands] + "'";
  }
  if (line.error.empty() && !line.operands.empty() && line.operands.front().empty()) {
    line.error = "the note file's name is empty";
  }
  // Set last, so that an error replaces kCheckSetup or kRun.
  if (!line.error.empty()) line.action = CommandAction::kUsageError;
  return line;
}

std::string UsageText(std::string_view program) {
  std::string text = "Usage: " + std::string(program) + " [OPTION] [FILE]\n";
  text +=
      "Show the notes drawn on a handheld with Vobix! after a HotSync copied them to\n"
      "this computer, or the notes of the note file FILE.\n\n"
      "  FILE\n"
      "      a note database file to show in place of the synced notes: no settings\n"
      "      or handheld users are looked for, and the file is watched for changes\n"
      "\nOptions:\n";
  for (const OptionRow& row : kOptions) {
    text += "  " + std::string(row.name) + "\n";
    std::string_view help = row.help;
    while (!help.empty()) {
      const std::size_t nl = help.find('\n');
      text += "      " + std::string(help.substr(0, nl)) + "\n";
      // Needed to end the loop: npos + 1 wraps round to 0, so remove_prefix would take nothing off
      // and the last line would repeat forever.
      if (nl == std::string_view::npos) break;
      help.remove_prefix(nl + 1);
    }
  }
  text +=
      "\nQt's own options (-platform NAME, -display DISPLAY, -qwindowgeometry WxH+X+Y,\n"
      "-reverse and the others) are taken by Qt before the viewer reads the rest.\n";
  text +=
      "\nThe settings file is named by VOBIX_REGISTRY_FILE, else looked for as\n"
      "Tarnwick/HKEY_LOCAL_MACHINE.reg in $XDG_CONFIG_HOME (~/.config) and then in\n"
      "$XDG_CONFIG_DIRS (/etc/xdg). The users file is named by VOBIX_INSTAIDE_USERS,\n"
      "else $XDG_CONFIG_HOME/Tarnwick/InstAide.users, else InstAide.users beside\n"
      "InstAide.dll.\n";
  return text;
}

std::string VersionText(std::string_view program) {
  return std::string(program) + " (Vobix! Viewer) " VOBIX_VERSION "\n";
}

std::string UsageErrorText(std::string_view program, const CommandLine& line) {
  return std::string(program) + ": " + line.error + "\nTry '" + std::string(program) +
         " --help' for more information.\n";
}

// An empty string counts as not given, so a variable set to nothing names no display. A platform
// is enough by itself, even one such as "offscreen" that needs no display.
bool DisplayNamed(const CommandLine& line, const DisplayEnvironment& env) {
  return !line.platform.empty() || !env.qpaPlatform.empty() || !line.display.empty() ||
         !env.x11Display.empty() || !env.waylandDisplay.empty();
}

std::string UnreachableDisplayText(std::string_view program, const CommandLine& line,
                                   const DisplayEnvironment& env) {
  const std::string_view platform = ChosenPlatform(line, env);
  const std::string x11 = !line.display.empty() ? line.display : env.x11Display;
  std::string what;
  // Without a chosen platform, a named X display leads to the X branch and the lack of one to the
  // Wayland branch. The prefix tests also take in variants such as "wayland-egl".
  if (platform.starts_with("wayland") || (platform.empty() && x11.empty())) {
    // Wayland clients fall back to the name wayland-0 when WAYLAND_DISPLAY is unset.
    what = "the Wayland display \"" +
           (env.waylandDisplay.empty() ? std::string("wayland-0") : env.waylandDisplay) + "\"";
  } else if (platform.empty() || platform.starts_with("xcb")) {
    what = x11.empty() ? std::string("an X display (DISPLAY is not set)")
                       : "the X display \"" + x11 + "\"";
  } else {
    what = "the window system \"" + std::string(platform) + "\"";
  }
  return std::string(program) + ": cannot reach " + what + " to show the window on\n";
}

// The branch follows the plugin name passed in, not ChosenPlatform, so the text speaks of the
// plugin that Qt failed to find even if several platforms were listed.
std::string MissingPlatformPluginText(std::string_view program, std::string_view plugin,
                                      const CommandLine& line, const DisplayEnvironment& env) {
  std::string text = std::string(program) + ": Qt's ";
  if (plugin.starts_with("wayland")) {
    const std::string display = env.waylandDisplay.empty() ? std::string("wayland-0") : env.waylandDisplay;
    text += "Wayland platform plugin (\"" + std::string(plugin) +
            "\") is not installed, so the window cannot be shown on the Wayland display \"" + display +
            "\"; install the qt6-wayland package, or run the viewer on an X display (DISPLAY)";
  } else if (plugin.starts_with("xcb")) {
    const std::string x11 = !line.display.empty() ? line.display : env.x11Display;
    text += "X11 platform plugin (\"" + std::string(plugin) +
            "\") is not installed, so the window cannot be shown on " +
            (x11.empty() ? std::string("an X display") : "the X display \"" + x11 + "\"") +
            "; install the qt6-qpa-plugins package";
  } else {
    text += "platform plugin \"" + std::string(plugin) +
            "\" is not installed, so the window cannot be shown; install the Qt 6 package that brings it";
  }
  return text + "\n";
}

}  // namespace vobix
