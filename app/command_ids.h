#pragma once

// Identifiers of the viewer's commands, shared by every window (the rows of
// app/commands.cpp). The numbers are those the commands have always had.

namespace vobix {

inline constexpr int ID_NOTES_NEXT = 32771;
inline constexpr int ID_NOTES_LAST = 32772;
inline constexpr int ID_FILE_SAVEBITMAP = 32773;
inline constexpr int ID_NOTES_FIRST = 32774;
inline constexpr int ID_NOTES_PREV = 32775;
inline constexpr int ID_HELP_VIEWER = 32782;
inline constexpr int ID_VIEW_OVERVIEW = 32790;
// The commands added since: a note file opened from the window, every note
// exported at once, and the list of keys and mouse actions.
inline constexpr int ID_FILE_EXPORT_ALL = 32783;
inline constexpr int ID_HELP_KEYS = 32784;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

}  // namespace vobix
