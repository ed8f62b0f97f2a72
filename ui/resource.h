#pragma once

// Identifiers of the viewer's resources and commands. The numbers are those
// the frame, its bars and the string table have always used.

namespace vobix {

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_USERBAR = 131;
inline constexpr int IDC_USER_COMBO = 1000;
inline constexpr int IDC_USER_LABEL = 1003;
inline constexpr int ID_INDICATOR_NOTE = 101;

inline constexpr int ID_NOTES_NEXT = 32771;
inline constexpr int ID_NOTES_LAST = 32772;
inline constexpr int ID_FILE_SAVEBITMAP = 32773;
inline constexpr int ID_NOTES_FIRST = 32774;
inline constexpr int ID_NOTES_PREV = 32775;
inline constexpr int ID_HELP_VIEWER = 32782;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr int IDS_NO_NOTES_FOUND = 61205;

}  // namespace vobix
