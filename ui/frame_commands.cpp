/*
 * Ties command ids to the frame's member functions in one constant table, which BindingOf searches
 * for callers holding just an id.
 */
#include "ui/commands.h"

#include <array>

#include "ui/main_frame.h"
#include "ui/resource.h"

namespace vobix {
namespace {

using F = CMainFrame;

// A third member is given where the window itself knows the command's checked state; left out, it
// stays null, so callers must test `update` before using it. A command missing here has no binding
// at all.
const std::array kBindings = {
    CommandBinding{ID_FILE_OPEN, &F::OnFileOpen},
    CommandBinding{ID_FILE_SAVEBITMAP, &F::OnFileSaveBitmap},
    CommandBinding{ID_FILE_EXPORT_ALL, &F::OnFileExportAll},
    CommandBinding{ID_FILE_PRINT, &F::OnFilePrint},
    CommandBinding{ID_APP_EXIT, &F::OnAppExit},
    CommandBinding{ID_EDIT_COPY, &F::OnEditCopy},
    CommandBinding{ID_VIEW_TOOLBAR, &F::OnViewToolbar, &F::OnUpdateViewToolbar},
    CommandBinding{ID_VIEW_STATUS_BAR, &F::OnViewStatusBar, &F::OnUpdateViewStatusBar},
    CommandBinding{ID_VIEW_OVERVIEW, &F::OnViewOverview, &F::OnUpdateViewOverview},
    CommandBinding{ID_NOTES_FIRST, &F::OnNotesFirst},
    CommandBinding{ID_NOTES_PREV, &F::OnNotesPrev},
    CommandBinding{ID_NOTES_NEXT, &F::OnNotesNext},
    CommandBinding{ID_NOTES_LAST, &F::OnNotesLast},
    CommandBinding{ID_HELP_VIEWER, &F::OnHelpViewer},
    CommandBinding{ID_HELP_KEYS, &F::OnHelpKeys},
    CommandBinding{ID_APP_ABOUT, &F::OnAppAbout},
};

}  // namespace

// The first entry with the id wins, so ids should be unique. The pointer refers to the static
// table: it stays valid and must not be freed.
const CommandBinding* BindingOf(int id) {
  for (const CommandBinding& binding : kBindings) {
    if (binding.id == id) return &binding;
  }
  return nullptr;
}

}  // namespace vobix
