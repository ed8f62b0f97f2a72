#include "app/command_line.h"

#include <array>

#ifndef VOBIX_VERSION
#define VOBIX_VERSION "0"
#endif

namespace vobix {
namespace {

struct OptionRow {
  std::string_view name;
  CommandAction action;
  std::string_view help;
};

// Every option the viewer takes; --help prints them in this order.
constexpr std::array kOptions{
    OptionRow{"--check-setup", CommandAction::kCheckSetup,
              "print where the viewer looks for its settings, users and notes, what it\n"
              "finds there, and hints for common mistakes, then exit (no display is\n"
              "needed); the exit status is 0 when the viewer would show notes, else 1"},
    OptionRow{"--help", CommandAction::kHelp, "print this help and exit"},
    OptionRow{"--version", CommandAction::kVersion, "print the version and exit"},
};

// How many operands the viewer takes: the note file to show.
constexpr std::size_t kMaxOperands = 1;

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
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
      line.operands.emplace_back(arg);
      continue;
    }
    const OptionRow* row = FindOption(arg);
    if (row == nullptr) {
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
  if (helpOrVersion) {
    line.error.clear();
    return line;
  }
  if (line.error.empty() && line.operands.size() > kMaxOperands) {
    line.error = "unexpected argument '" + line.operands[kMaxOperands] + "'";
  }
  if (line.error.empty() && !line.operands.empty() && line.operands.front().empty()) {
    line.error = "the note file's name is empty";
  }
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
      if (nl == std::string_view::npos) break;
      help.remove_prefix(nl + 1);
    }
  }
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

}  // namespace vobix
