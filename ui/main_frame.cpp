#include "ui/main_frame.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/vobix_viewer_app.h"
#include "notedb/load_status.h"
#include "ui/about_dlg.h"
#include "ui/commands.h"
#include "ui/help_dlg.h"
#include "ui/icons.h"
#include "ui/note_export.h"
#include "ui/note_print.h"
#include "ui/note_view.h"
#include "ui/resource.h"
#include "ui/web_addresses.h"

namespace vobix {

CMainFrame::CMainFrame(CVobixViewerApp& app) : m_app(app) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame() {
  UpdateTitle();
  setWindowIcon(AppIcon());
  // The bars' own minimum does not bound the window: the size settings are
  // taken as they are (the drag minimum applies only to dragging).
  if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // No bar-hiding context menu: View > Toolbar and Status Bar do that.
  setContextMenuPolicy(Qt::NoContextMenu);

  // The view, inside its sunken edge, fills what the bars leave.
  m_viewEdge = new QFrame(this);
  m_viewEdge->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* edgeLayout = new QVBoxLayout(m_viewEdge);
  edgeLayout->setContentsMargins(m_viewEdge->frameWidth(), m_viewEdge->frameWidth(),
                                 m_viewEdge->frameWidth(), m_viewEdge->frameWidth());
  m_wndView = new CNoteView(m_app, m_viewEdge);
  edgeLayout->addWidget(m_wndView);
  setCentralWidget(m_viewEdge);
  setFocusProxy(m_wndView);
  m_wndView->installEventFilter(this);
  // A note file dropped anywhere on the window opens.
  setAcceptDrops(true);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  // Whether the user bar exists is decided once, here.
  if (m_app.m_users.size() >= 2) CreateUserBar();
  CreateStatusBar();
  CreateAccelerators();

  m_bApplyingSize = true;
  resize(m_app.m_nWidth, m_app.m_nHeight);
  m_bApplyingSize = false;
  UpdateCommandStates();
  return m_wndView != nullptr && m_wndToolBar != nullptr && m_notePane != nullptr;
}

void CMainFrame::CreateActions() {
  for (const CommandSpec& command : CommandTable()) {
    auto* a = new QAction(QString::fromStdString(MenuItemText(command)), this);
    a->setStatusTip(QString::fromUtf8(command.prompt));
    if (*command.tooltip != '\0') a->setToolTip(QString::fromUtf8(command.tooltip));
    // The toolbar's own pictures, not the desktop theme's: those come at sizes
    // of the theme's choosing and would be resampled to fit the buttons.
    if (command.builtInImage >= 0) a->setIcon(BuiltInToolbarIcon(command.builtInImage));
    if (command.id == ID_VIEW_TOOLBAR || command.id == ID_VIEW_STATUS_BAR) a->setCheckable(true);
    a->setMenuRole(QAction::NoRole);
    const int id = command.id;
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = a;
  }
}

void CMainFrame::CreateMenus() {
  for (const MenuSpec& menuSpec : MenuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menuSpec.title));
    // The Edit menu opens with a separator; a menu collapses a leading one
    // away unless told not to.
    menu->setSeparatorsCollapsible(false);
    for (const int id : menuSpec.items) {
      if (id == 0) {
        menu->addSeparator();
      } else {
        menu->addAction(action(id));
      }
    }
    // Menus show the state of the moment they drop down.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
  }
}

void CMainFrame::CreateToolBar() {
  m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
  m_wndToolBar->setObjectName(QStringLiteral("toolBar"));
  m_wndToolBar->setMovable(true);  // with its gripper
  m_wndToolBar->setFloatable(false);
  m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
  m_wndToolBar->setIconSize(kToolbarIconSize);
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const int id : ToolbarButtons()) {
    if (id == 0) {
      m_wndToolBar->addSeparator();
    } else {
      m_wndToolBar->addAction(action(id));
      // Raised buttons, not flat ones that show their edge only under the
      // mouse.
      if (auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(action(id)))) {
        button->setAutoRaise(false);
      }
    }
  }
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

void CMainFrame::CreateUserBar() {
  // The user bar shares the top edge with the toolbar, as a second band the
  // user can move along it.
  m_wndDlgBar = new QToolBar(QStringLiteral("User"), this);
  m_wndDlgBar->setObjectName(QStringLiteral("userBar"));
  m_wndDlgBar->setMovable(true);
  m_wndDlgBar->setFloatable(false);
  m_wndDlgBar->setAllowedAreas(Qt::TopToolBarArea);
  auto* label = new QLabel(QString::fromUtf8(kUserLabel), m_wndDlgBar);
  label->setObjectName(QStringLiteral("userLabel"));
  m_userCombo = new QComboBox(m_wndDlgBar);
  m_userCombo->setObjectName(QStringLiteral("userCombo"));
  m_userCombo->setEditable(false);
  m_userCombo->setMinimumContentsLength(16);
  m_userCombo->setFocusPolicy(Qt::TabFocus);
  label->setBuddy(m_userCombo);
  m_wndDlgBar->addWidget(label);
  m_wndDlgBar->addWidget(m_userCombo);
  FillUserCombo();
  connect(m_userCombo, &QComboBox::currentIndexChanged, this, [this](int) { OnSelChangeUser(); });
  // Its own line below the toolbar, so that a narrow window still shows the
  // list; the user can drag it up beside the toolbar.
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, m_wndDlgBar);
}

void CMainFrame::FillUserCombo() {
  const QSignalBlocker blocker(m_userCombo);
  const std::string current = m_app.GetCurrentFile();
  for (std::size_t i = 0; i < m_app.m_users.size(); ++i) {
    const CVobixUser& user = *m_app.m_users[i];
    const QString name = QString::fromUtf8(user.GetName());
    // A sorted list, without regard to case: each name goes after every
    // name that does not sort after it.
    int position = 0;
    while (position < m_userCombo->count() &&
           QString::compare(m_userCombo->itemText(position), name, Qt::CaseInsensitive) <= 0) {
      ++position;
    }
    // The item data is the user's index: the list order is the names'.
    m_userCombo->insertItem(position, name, static_cast<int>(i));
    if (m_userCombo->count() == 1 && user.GetFilePath() != current) m_userCombo->setCurrentIndex(-1);
    // The path comparison is byte for byte. The selection stays on this name
    // while later names are sorted in before it.
    if (user.GetFilePath() == current) m_userCombo->setCurrentIndex(position);
  }
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  bar->setSizeGripEnabled(true);
  m_messagePane = new QLabel(QString::fromUtf8(kIdleMessage), bar);
  m_messagePane->setObjectName(QStringLiteral("messagePane"));
  m_messagePane->setMinimumWidth(kMessagePaneWidth);
  bar->addWidget(m_messagePane, 1);
  m_notePane = new QLabel(bar);
  m_notePane->setObjectName(QStringLiteral("notePane"));
  m_notePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_notePane->setTextFormat(Qt::PlainText);
  // At least as wide as the text of string 101, and wider when the text it
  // shows needs it ("Note 10 Of 12" and up): the label asks for its text's
  // width, and the bar gives it that whenever the window has room.
  const int textWidth = m_notePane->fontMetrics().horizontalAdvance(QString::fromUtf8(kNotePaneTemplate));
  m_notePane->setMinimumWidth(textWidth + 2 * m_notePane->frameWidth() + 2 * m_notePane->margin() + 2);
  bar->addPermanentWidget(m_notePane);
}

void CMainFrame::CreateAccelerators() {
  for (const AcceleratorSpec& accel : AcceleratorTable()) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(accel.keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    const int id = accel.command;
    // Keys reach the handlers whatever the enabling says; the handlers check
    // their own preconditions.
    connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id); });
  }
  for (const AcceleratorSpec& key : DesktopKeyTable()) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key.keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    const int id = key.command;
    connect(shortcut, &QShortcut::activated, this, [this, id] { OnEnabledCommand(id); });
  }
}

void CMainFrame::OnEnabledCommand(int id) {
  // The state of this moment, as a menu has it when it drops down.
  UpdateCommandStates();
  const QAction* a = action(id);
  if (a == nullptr || !a->isEnabled()) return;
  OnCommand(id);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_wndView && event->type() == QEvent::Wheel) {
    OnViewWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OnViewWheel(int delta) {
  // One note per notch (120 eighths of a degree); a finer wheel or a touch
  // pad adds its small steps up to a notch. Rolling towards the user moves
  // on, as a page does.
  if ((delta > 0) != (m_wheelRest > 0)) m_wheelRest = 0;
  m_wheelRest += delta;
  while (m_wheelRest >= kWheelNotch) {
    m_wheelRest -= kWheelNotch;
    OnEnabledCommand(ID_NOTES_PREV);
  }
  while (m_wheelRest <= -kWheelNotch) {
    m_wheelRest += kWheelNotch;
    OnEnabledCommand(ID_NOTES_NEXT);
  }
}

QAction* CMainFrame::action(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case ID_NOTES_FIRST: OnNotesFirst(); break;
    case ID_NOTES_PREV: OnNotesPrev(); break;
    case ID_NOTES_NEXT: OnNotesNext(); break;
    case ID_NOTES_LAST: OnNotesLast(); break;
    case ID_FILE_SAVEBITMAP: OnFileSaveBitmap(); break;
    case ID_FILE_PRINT: OnFilePrint(); break;
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_HELP_VIEWER: OnHelpViewer(); break;
    case ID_APP_ABOUT: OnAppAbout(); break;
    case ID_APP_EXIT: close(); break;
    case ID_VIEW_TOOLBAR:
      if (m_wndToolBar != nullptr) m_wndToolBar->setVisible(!m_wndToolBar->isVisible());
      break;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); break;
    default: break;
  }
  UpdateCommandStates();
}

void CMainFrame::UpdateTitle() {
  QString title = QString::fromUtf8(kAppTitle);
  if (m_app.IsOpenedDirectly()) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(m_app.GetCurrentFile()));
    // A name that ends in a separator has no file name of its own.
    const QString name = QFileInfo(path).fileName();
    title += QStringLiteral(" - ") + (name.isEmpty() ? path : name);
  }
  setWindowTitle(title);
}

std::optional<QString> CMainFrame::DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
  }
  return std::nullopt;
}

bool CMainFrame::AcceptFileDrop(QDropEvent* event) {
  if (!DroppedFile(event->mimeData())) return false;
  // The file is only read: take it as a copy or a link, never as a move,
  // which would let the program it came from delete it afterwards.
  if ((event->possibleActions() & Qt::CopyAction) != 0) {
    event->setDropAction(Qt::CopyAction);
  } else if ((event->possibleActions() & Qt::LinkAction) != 0) {
    event->setDropAction(Qt::LinkAction);
  } else {
    return false;
  }
  event->accept();
  return true;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrop(event); }

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrop(event); }

void CMainFrame::dropEvent(QDropEvent* event) {
  if (!AcceptFileDrop(event)) return;
  const std::optional<QString> file = DroppedFile(event->mimeData());
  // Opened once the drop has ended: a message box inside the drop would hold
  // the program the file came from until it is closed.
  const std::string path = QFile::encodeName(*file).toStdString();
  QMetaObject::invokeMethod(this, [this, path] { OpenNoteFile(path); }, Qt::QueuedConnection);
}

void CMainFrame::OpenNoteFile(const std::string& path) {
  m_app.OpenNoteFile(path);
  if (m_app.m_database.m_nStatus != LOAD_OK) m_app.m_database.ShowLoadStatus(m_app.Messages());
  // The file stands on its own: the user list no longer says what is shown.
  if (m_wndDlgBar != nullptr) m_wndDlgBar->hide();
  UpdateTitle();
  RepaintNow();
  UpdateCommandStates();
}

void CMainFrame::RepaintNow() {
  if (m_wndView != nullptr) m_wndView->repaint();
}

// --- Note commands -------------------------------------------------------

void CMainFrame::OnNotesFirst() {
  if (m_app.m_nCurrentNote > 0) m_app.SelectNote(0);
  RepaintNow();
}

void CMainFrame::OnNotesPrev() {
  if (m_app.m_nCurrentNote > 0) m_app.SelectNote(m_app.m_nCurrentNote - 1);
  RepaintNow();
}

void CMainFrame::OnNotesNext() {
  if (m_app.m_nCurrentNote + 1 < m_app.NoteCount()) m_app.SelectNote(m_app.m_nCurrentNote + 1);
  RepaintNow();
}

void CMainFrame::OnNotesLast() {
  if (m_app.m_nCurrentNote + 1 < m_app.NoteCount()) m_app.SelectNote(m_app.NoteCount() - 1);
  RepaintNow();
}

void CMainFrame::OnUpdateNotesFirstPrev(CCmdUI& cmdUI) const {
  cmdUI.Enable(m_app.NoteCount() > 0 && m_app.m_nCurrentNote > 0);
}

void CMainFrame::OnUpdateNotesNextLast(CCmdUI& cmdUI) const {
  cmdUI.Enable(m_app.NoteCount() > 0 && m_app.m_nCurrentNote < m_app.NoteCount() - 1);
}

void CMainFrame::OnUpdateNoteCommands(CCmdUI& cmdUI) const {
  cmdUI.Enable(m_app.NoteCount() > 0 && m_app.m_nCurrentNote >= 0);
}

void CMainFrame::OnUpdateIndicatorNote(CCmdUI& cmdUI) const {
  cmdUI.Enable();
  if (m_app.NoteCount() == 0) {
    cmdUI.SetText(QStringLiteral("  Note 0 Of 0  "));
  } else {
    cmdUI.SetText(QStringLiteral(" Note %1 Of %2 ").arg(m_app.m_nCurrentNote + 1).arg(m_app.NoteCount()));
  }
}

void CMainFrame::OnSelChangeUser() {
  if (m_userCombo == nullptr) return;
  const int position = m_userCombo->currentIndex();
  if (position < 0) return;
  bool ok = false;
  const int index = m_userCombo->itemData(position).toInt(&ok);
  CVobixUser* user = ok ? m_app.GetUser(index) : nullptr;
  if (user == nullptr) return;
  m_app.SetCurrentFile(user->GetFilePath());
  m_app.ReloadNotes();
  if (m_app.m_database.m_nStatus != LOAD_OK) m_app.m_database.ShowLoadStatus(m_app.Messages());
  RepaintNow();
  UpdateCommandStates();
}

// --- Commands on the current note and the dialogs --------------------------

void CMainFrame::OnFileSaveBitmap() {
  QtSaveFileDialog dialog(this);
  SaveCurrentNoteBitmap(m_app.m_database, m_app.m_nCurrentNote, dialog, m_app.Messages());
}

void CMainFrame::OnEditCopy() {
  QtClipboard clipboard;
  CopyCurrentNoteBitmap(m_app.m_database, m_app.m_nCurrentNote, clipboard, m_app.Messages());
}

void CMainFrame::OnFilePrint() {
  // Drawing leaves the note's m_nScale at the printer's scale; the view's
  // next paint sets it back.
  QtPrintDialogChooser chooser(this);
  PrintCurrentNote(m_app.m_database, m_app.m_nCurrentNote, chooser, m_app.Messages());
}

void CMainFrame::OnHelpViewer() {
  CHelpDlg dialog(LoadWebAddresses().hotSyncDownload, this);
  dialog.exec();
}

void CMainFrame::OnAppAbout() {
  DesktopBrowserOpener opener;
  CAboutDlg dialog(LoadWebAddresses().makerSite, opener, AppIcon(), this);
  dialog.exec();
}

// --- Idle update -------------------------------------------------------------

void CMainFrame::UpdateCommandStates() {
  const auto apply = [this](int id, void (CMainFrame::*handler)(CCmdUI&) const) {
    CCmdUI cmdUI;
    (this->*handler)(cmdUI);
    if (QAction* a = action(id); a != nullptr && a->isEnabled() != cmdUI.enabled) a->setEnabled(cmdUI.enabled);
  };
  apply(ID_NOTES_FIRST, &CMainFrame::OnUpdateNotesFirstPrev);
  apply(ID_NOTES_PREV, &CMainFrame::OnUpdateNotesFirstPrev);
  apply(ID_NOTES_NEXT, &CMainFrame::OnUpdateNotesNextLast);
  apply(ID_NOTES_LAST, &CMainFrame::OnUpdateNotesNextLast);
  apply(ID_FILE_SAVEBITMAP, &CMainFrame::OnUpdateNoteCommands);
  apply(ID_FILE_PRINT, &CMainFrame::OnUpdateNoteCommands);
  apply(ID_EDIT_COPY, &CMainFrame::OnUpdateNoteCommands);
  if (QAction* a = action(ID_VIEW_TOOLBAR); a != nullptr && m_wndToolBar != nullptr) {
    a->setChecked(!m_wndToolBar->isHidden());
  }
  if (QAction* a = action(ID_VIEW_STATUS_BAR)) a->setChecked(!statusBar()->isHidden());
  if (m_notePane != nullptr) {
    CCmdUI pane;
    OnUpdateIndicatorNote(pane);
    if (m_notePane->text() != pane.text) m_notePane->setText(pane.text);
  }
}

// --- Size --------------------------------------------------------------------

bool CMainFrame::OnSizing(QRect* rect) {
  bool accept = true;
  if (rect->height() < kMinDragHeight) {
    rect->setHeight(kMinDragHeight + 1);
    accept = false;
  }
  if (rect->width() < kMinDragWidth) {
    rect->setWidth(kMinDragWidth + 1);
    accept = false;
  }
  return accept;
}

void CMainFrame::OnUserResized(QSize size) {
  QRect proposed(QPoint(0, 0), size);
  if (!OnSizing(&proposed)) {
    m_bApplyingSize = true;
    resize(proposed.size());
    m_bApplyingSize = false;
    return;
  }
  // Kept as the size the user left the window at.
  m_app.m_nWidth = size.width();
  m_app.m_nHeight = size.height();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Only a drag of a border counts: the window system's own resizes while the
  // window is shown normally. Maximising and our own resizes store nothing.
  if (m_bApplyingSize || !event->spontaneous() || !isVisible()) return;
  if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) != 0) return;
  OnUserResized(event->size());
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
  QMainWindow::focusInEvent(event);
  if (m_wndView != nullptr) m_wndView->setFocus();
}

}  // namespace vobix
