#pragma once

#include <string_view>

// The application core's fixed names and texts.

namespace vobix {

// Settings: section and entries of the per-user profile store.
inline constexpr std::string_view kProfileSection = "Vobix! Viewer";
inline constexpr std::string_view kEntryStartupX = "StartupX";
inline constexpr std::string_view kEntryStartupY = "StartupY";
// The change watch's settle interval in milliseconds.
inline constexpr std::string_view kWatchSection = "Watch";
inline constexpr std::string_view kEntrySettleMs = "SettleMs";

// Registry keys below HKEY_LOCAL_MACHINE and their values.
inline constexpr std::string_view kViewerKeyPath = "SOFTWARE\\Tarnwick\\Vobix! Viewer";
inline constexpr std::string_view kHandheldAppKeyPath = "SOFTWARE\\Tarnwick\\Vobix!";
inline constexpr std::string_view kValueLastSyncPath = "LastSyncPath";
inline constexpr std::string_view kValueViewerHomePath = "VobixViewerHomePath";
inline constexpr std::string_view kValueVobixDirectory = "VobixDirectory";
inline constexpr std::string_view kValueVobixFile = "VobixFile";

// The install-aide library's file, in the viewer's home directory.
inline constexpr std::string_view kInstAideFileName = "InstAide.dll";

// Said at startup when discovery finds no sync location.
inline constexpr std::string_view kNoNotesFound =
    "Vobix! Viewer has failed to find any notes on your PC. Do a hotsync and try again. "
    "If you see this message after the hotsync then reinstall Vobix! Viewer. If you still "
    "see this message after the reinstall then contact the Tarnwick Team.";
// Said at startup when the sync location is found but no handheld user's
// note file is the one to show yet (before the first HotSync, say).
inline constexpr std::string_view kNoNoteFileYet =
    "Vobix! Viewer has found no note file yet. The notes are shown as soon as a "
    "hotsync has written them.";
inline constexpr std::string_view kNoteDeleted =
    "Notes have changed following sync, Note being viewed has been deleted";
inline constexpr std::string_view kFailedToWriteStartupX = "Failed to write startup x";
inline constexpr std::string_view kFailedToWriteStartupY = "Failed to write startup y";

}  // namespace vobix
