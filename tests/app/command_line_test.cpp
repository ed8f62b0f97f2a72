/*
 * Checks the command-line parser and the messages built from what it returns. Argument lists go
 * through Parse, which supplies the program name, and the resulting CommandLine is compared
 * directly or handed to the text functions together with a DisplayEnvironment. The environment is
 * passed in as plain strings, so the display cases do not depend on the variables of the machine
 * running them. Messages are mostly compared whole, so a change of wording has to be made here
 * too.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vobix {
namespace {

// Takes the list by value, so the inserted program name never reaches a table's const rows. Unlike
// main's argv, the array has no null pointer after its last entry; the count alone marks the end.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vobix-viewer");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// Order matters between the two information options: --version before --help gives kVersion, while
// a wrong option before --help still gives kHelp.
TEST(CommandLine, ActionsAndErrors) {
  struct Case {
    std::vector<const char*> args;
    CommandAction action;
    // Empty in each row that is not a usage error, so a successful parse must leave no message
    // behind.
    const char* error;
  };
  const Case cases[] = {
      {{}, CommandAction::kRun, ""},
      {{"--help"}, CommandAction::kHelp, ""},
      {{"--version"}, CommandAction::kVersion, ""},
      // --help wins over anything else, a wrong option included.
      {{"--bogus", "--help"}, CommandAction::kHelp, ""},
      {{"--version", "--help"}, CommandAction::kVersion, ""},
      {{"--bogus"}, CommandAction::kUsageError, "unrecognized option '--bogus'"},
      {{"-x"}, CommandAction::kUsageError, "unrecognized option '-x'"},
      {{"--help=1"}, CommandAction::kUsageError, "unrecognized option '--help=1'"},
      // One note file may be named; after "--" even one that looks like an option.
      {{"notes.pdb"}, CommandAction::kRun, ""},
      {{"notes.pdb", "more.pdb"}, CommandAction::kUsageError, "unexpected argument 'more.pdb'"},
      {{"--", "--help"}, CommandAction::kRun, ""},
      {{"-"}, CommandAction::kRun, ""},
      {{""}, CommandAction::kUsageError, "the note file's name is empty"},
      {{"--bogus", "notes.pdb"}, CommandAction::kUsageError, "unrecognized option '--bogus'"},
      // Qt's options are Qt's, with their values, in either spelling.
      {{"-platform", "offscreen"}, CommandAction::kRun, ""},
      {{"-display", ":1", "notes.pdb"}, CommandAction::kRun, ""},
      {{"--platform", "xcb", "-reverse", "-style=fusion", "-qwindowtitle", "Notes"},
       CommandAction::kRun, ""},
      {{"-platform", "offscreen", "--check-setup"}, CommandAction::kCheckSetup, ""},
      {{"-geometry", "400x300", "-name", "n", "-nograb", "notes.pdb"}, CommandAction::kRun, ""},
      {{"-platform", "offscreen", "-bogus"}, CommandAction::kUsageError, "unrecognized option '-bogus'"},
      {{"-platform", "offscreen", "a.pdb", "b.pdb"}, CommandAction::kUsageError,
       "unexpected argument 'b.pdb'"},
      // A value missing at the end: Qt passes over the name alone.
      {{"notes.pdb", "-display"}, CommandAction::kRun, ""},
  };
  for (const Case& c : cases) {
    // The guard is needed because front() on an empty vector is undefined. Rows with the same
    // first argument, such as the four starting with -platform, share a label.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(CommandLine, TextsNameTheProgramAndEveryOption) {
  const std::string usage = UsageText("vobix-viewer");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(usage.rfind("Usage: vobix-viewer ", 0), 0u);
  for (const char* option : {"--help", "--version", "[FILE]"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Only the prefix is fixed; what follows the closing bracket and space may change freely.
  EXPECT_EQ(VersionText("vobix-viewer").rfind("vobix-viewer (Vobix! Viewer) ", 0), 0u);
  EXPECT_EQ(UsageErrorText("vobix-viewer", Parse({"--bogus"})),
            "vobix-viewer: unrecognized option '--bogus'\n"
            "Try 'vobix-viewer --help' for more information.\n");
}

TEST(CommandLine, TheNoteFileIsTheOperand) {
  EXPECT_EQ(Parse({"notes.pdb"}).operands, std::vector<std::string>{"notes.pdb"});
  // A Qt option's value is never the note file.
  EXPECT_EQ(Parse({"-display", ":1", "notes.pdb", "-platform", "xcb"}).operands,
            std::vector<std::string>{"notes.pdb"});
  // The option takes notes.pdb as its value, which leaves no operand.
  EXPECT_TRUE(Parse({"-qwindowtitle", "notes.pdb"}).operands.empty());
  EXPECT_EQ(Parse({"--", "--help"}).operands, std::vector<std::string>{"--help"});
  EXPECT_TRUE(Parse({}).operands.empty());
}

TEST(CommandLine, TheDisplayThatCannotBeReachedIsNamed) {
  struct Case {
    std::vector<const char*> args;
    // In order: the platform choice, the X display and the Wayland display; an empty string counts
    // as not set.
    DisplayEnvironment env;
    // False only in the row where neither options nor environment give a platform or display; the
    // message still falls back to wayland-0 there.
    bool named;
    const char* text;
  };
  // The rows fix the precedence: -display :7 beats :99 from the environment, the first entry of
  // "wayland;xcb" decides, and "vnc:size=800x600" is cut at the colon to vnc.
  const Case cases[] = {
      {{}, {"", ":99", ""}, true, "the X display \":99\""},
      {{"-display", ":7"}, {"", ":99", ""}, true, "the X display \":7\""},
      {{"-display", ":7"}, {"", "", ""}, true, "the X display \":7\""},
      {{}, {"xcb", ":99", "wayland-1"}, true, "the X display \":99\""},
      {{}, {"", "", "wayland-9"}, true, "the Wayland display \"wayland-9\""},
      {{"-platform", "wayland"}, {"", ":0", ""}, true, "the Wayland display \"wayland-0\""},
      {{}, {"wayland;xcb", ":0", "w"}, true, "the Wayland display \"w\""},
      {{"-platform", "vnc:size=800x600"}, {"", "", ""}, true, "the window system \"vnc\""},
      {{}, {"xcb", "", ""}, true, "an X display (DISPLAY is not set)"},
      {{}, {"", "", ""}, false, "the Wayland display \"wayland-0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(DisplayNamed(line, c.env), c.named);
    EXPECT_EQ(UnreachableDisplayText("vobix-viewer", line, c.env),
              std::string("vobix-viewer: cannot reach ") + c.text + " to show the window on\n");
  }
}

TEST(CommandLine, AMissingPlatformPluginIsNamedWithItsPackage) {
  const CommandLine none = Parse({});
  EXPECT_EQ(MissingPlatformPluginText("vobix-viewer", "wayland", none, {"", "", "wayland-1"}),
            "vobix-viewer: Qt's Wayland platform plugin (\"wayland\") is not installed, so the window cannot be "
            "shown on the Wayland display \"wayland-1\"; install the qt6-wayland package, or run the viewer on an "
            "X display (DISPLAY)\n");
  // The option's :4 is reported rather than the environment's :9, the same precedence as for an
  // unreachable display.
  EXPECT_EQ(MissingPlatformPluginText("vobix-viewer", "xcb", Parse({"-display", ":4"}), {"", ":9", ""}),
            "vobix-viewer: Qt's X11 platform plugin (\"xcb\") is not installed, so the window cannot be shown on "
            "the X display \":4\"; install the qt6-qpa-plugins package\n");
}

}  // namespace
}  // namespace vobix
