#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <filesystem>
#include <optional>
#include <system_error>

#include "app/vobix_viewer_app.h"
#include "app/window_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/posix/slow_files.h"
#include "ui/about_dlg.h"
#include "ui/accessibility.h"
#include "ui/background_load.h"
#include "ui/commands.h"
#include "ui/help_dlg.h"
#include "ui/icons.h"
#include "ui/keys_dlg.h"
#include "ui/note_export.h"
#include "ui/note_print.h"
#include "ui/note_view.h"
#include "ui/overview_view.h"
#include "ui/resource.h"
#include "ui/web_addresses.h"

namespace vobix {

namespace {

// The sunken edge around the view: while the view (or the overview in its
// place) has the keyboard focus, it is drawn in the highlight colour as the
// focus mark; the view's own pixels stay the note's.
class ViewEdge final : public QFrame {
 public:
  explicit ViewEdge(QWidget* parent) : QFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this || !isAncestorOf(focus)) return;
    QPainter painter(this);
    const int width = std::max(1, frameWidth());
    QPen pen(palette().color(QPalette::Highlight), width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
  }
};

// A command's name as a person reads it, for its button: no mnemonic
// marks, no dots, no key.
QString CommandButtonName(const CommandRow& command) {
  QString name = QString::fromUtf8(command.menuText);
  name = name.left(name.indexOf(QLatin1Char('\t')) < 0 ? name.size() : name.indexOf(QLatin1Char('\t')));
  name.remove(QStringLiteral("..."));
  QString plain;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (name[i] == QLatin1Char('&') && i + 1 < name.size()) ++i;
    plain += name[i];
  }
  return plain.trimmed();
}

// The key a command's menu item shows, for its button.
QString CommandButtonKey(const CommandRow& command) {
  const std::string text = MenuItemText(command);
  const std::size_t tab = text.find('\t');
  return tab == std::string::npos ? QString() : QString::fromStdString(text.substr(tab + 1));
}

}  // namespace

CMainFrame::CMainFrame(CVobixViewerApp& app) : m_app(app) {
  // A change to a slow note file is read off the window's thread too.
  m_app.SetWatchReader(CVobixViewerApp::WatchReader{
      .wanted = [this](const std::string& path) { return !m_loading && ReadsAside(path); },
      .read = [this](CVobixDatabase& notes, const std::string& path) -> std::optional<LoadResult> {
        BackgroundLoadOutcome read = ReadNoteFile(path);
        if (read.cancelled || !read.notes) return std::nullopt;
        notes = std::move(*read.notes);
        return read.result;
      }});
}

CMainFrame::~CMainFrame() { m_app.SetWatchReader({}); }

bool CMainFrame::LoadFrame() {
  UpdateTitle();
  setWindowIcon(AppIcon());
  // The bars' own minimum does not bound the window: the size settings are
  // taken as they are (the drag minimum applies only to dragging).
  if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // No bar-hiding context menu: View > Toolbar and Status Bar do that.
  setContextMenuPolicy(Qt::NoContextMenu);

  // The view, inside its sunken edge, fills what the bars leave.
  InstallAccessibility();
  m_viewEdge = new ViewEdge(this);
  m_viewEdge->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* edgeLayout = new QVBoxLayout(m_viewEdge);
  edgeLayout->setContentsMargins(m_viewEdge->frameWidth(), m_viewEdge->frameWidth(),
                                 m_viewEdge->frameWidth(), m_viewEdge->frameWidth());
  m_wndView = new CNoteView(m_app, m_viewEdge);
  edgeLayout->addWidget(m_wndView);
  m_overview = new COverviewView(m_app, m_viewEdge);
  m_overview->hide();
  m_overview->installEventFilter(this);
  edgeLayout->addWidget(m_overview);
  connect(m_overview, &COverviewView::markMoved, this, &CMainFrame::UpdateCommandStates);
  connect(m_overview, &COverviewView::closeRequested, this, [this] { OnCommand(ID_VIEW_OVERVIEW); });
  setCentralWidget(m_viewEdge);
  setFocusProxy(m_wndView);
  m_wndView->installEventFilter(this);
  // A note file dropped anywhere on the window opens.
  setAcceptDrops(true);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  // Whether the user bar exists is decided once, here.
  if (m_app.Users().size() >= 2) CreateUserBar();
  CreateStatusBar();
  CreateAccelerators();

  m_bApplyingSize = true;
  resize(m_app.WindowWidth(), m_app.WindowHeight());
  m_bApplyingSize = false;
  RememberNamedFile();
  UpdateCommandStates();
  return m_wndView != nullptr && m_wndToolBar != nullptr && m_notePane != nullptr;
}

void CMainFrame::CreateActions() {
  for (const CommandRow& command : CommandTable()) {
    auto* a = new QAction(QString::fromStdString(MenuItemText(command)), this);
    a->setStatusTip(QString::fromUtf8(command.prompt));
    if (*command.tooltip != '\0') a->setToolTip(QString::fromUtf8(command.tooltip));
    // The toolbar's own pictures, not the desktop theme's: those come at sizes
    // of the theme's choosing and would be resampled to fit the buttons.
    if (command.builtInImage >= 0) {
      a->setIcon(BuiltInToolbarIcon(command.builtInImage));
      // The button is named as its command; its key is its shortcut.
      SetCommandAccessibility(*a, CommandButtonName(command), CommandButtonKey(command));
    }
    a->setCheckable(command.checkable);
    a->setMenuRole(QAction::NoRole);
    const int id = command.id;
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_commands[id] = Command{&command, BindingOf(id), a};
  }
}

void CMainFrame::CreateMenus() {
  for (std::size_t m = 0; m < MenuTitles().size(); ++m) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(MenuTitles()[m]));
    // The Edit menu opens with a separator; a menu collapses a leading one
    // away unless told not to.
    menu->setSeparatorsCollapsible(false);
    for (const CommandRow& command : CommandTable()) {
      if (static_cast<std::size_t>(command.menu) != m) continue;
      if (command.menuSeparatorBefore) menu->addSeparator();
      menu->addAction(action(command.id));
      if (command.recentFilesAfter) {
        m_recentMenu = menu->addMenu(QStringLiteral("Open &Recent"));
        m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
        connect(m_recentMenu, &QMenu::aboutToShow, this, &CMainFrame::FillRecentMenu);
        FillRecentMenu();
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
  for (const CommandRow& command : CommandTable()) {
    if (command.builtInImage < 0) continue;
    if (command.toolbarSeparatorBefore) m_wndToolBar->addSeparator();
    QAction* a = action(command.id);
    m_wndToolBar->addAction(a);
    // Raised buttons, not flat ones that show their edge only under the
    // mouse.
    if (auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(a))) button->setAutoRaise(false);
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
  // "For User:" with U as its key: Alt+U reaches the list.
  auto* label = new QLabel(QString::fromUtf8(kUserLabelWithKey), m_wndDlgBar);
  label->setObjectName(QStringLiteral("userLabel"));
  m_userCombo = new QComboBox(m_wndDlgBar);
  m_userCombo->setObjectName(QStringLiteral("userCombo"));
  m_userCombo->setEditable(false);
  m_userCombo->setMinimumContentsLength(16);
  m_userCombo->setFocusPolicy(Qt::TabFocus);
  label->setBuddy(m_userCombo);
  // While the list has the keys, the arrow keys and the rest choose in it
  // rather than step through the notes.
  m_userCombo->installEventFilter(this);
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
  const auto& users = m_app.Users();
  for (std::size_t i = 0; i < users.size(); ++i) {
    const CVobixUser& user = *users[i];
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

void CMainFrame::SelectCurrentUser() {
  if (m_userCombo == nullptr) return;
  const QSignalBlocker blocker(m_userCombo);
  const std::string current = m_app.GetCurrentFile();
  int position = -1;
  for (int i = 0; i < m_userCombo->count() && position < 0; ++i) {
    const CVobixUser* user = m_app.GetUser(m_userCombo->itemData(i).toInt());
    if (user != nullptr && user->GetFilePath() == current) position = i;
  }
  m_userCombo->setCurrentIndex(position);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  bar->setSizeGripEnabled(true);
  m_messagePane = new QLabel(QString::fromUtf8(kIdleMessage), bar);
  m_messagePane->setObjectName(QStringLiteral("messagePane"));
  // The message pane takes what the note pane leaves, down to nothing: the
  // note pane's text is always shown whole.
  m_messagePane->setMinimumWidth(0);
  m_messagePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_messagePane->setTextFormat(Qt::PlainText);
  bar->addWidget(m_messagePane, 1);
  m_notePane = new QLabel(bar);
  m_notePane->setObjectName(QStringLiteral("notePane"));
  m_notePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_notePane->setTextFormat(Qt::PlainText);
  // At least as wide as the pane's template text (" Note 0 Of 0 "), and
  // wider when the text it shows needs it ("Note 10 Of 12" and up): the label asks for its text's
  // width, and the bar gives it that whenever the window has room.
  m_notePane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  bar->addPermanentWidget(m_notePane);
  FitNotePane();
}

bool CMainFrame::event(QEvent* event) {
  // A menu item's or a button's prompt goes to the message pane, not over
  // the whole bar as a passing message: the note pane beside it stays.
  if (event->type() == QEvent::StatusTip) {
    ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

QString CMainFrame::WrapPrompt(const QString& text, const QFontMetrics& metrics, int width) {
  // Word by word onto as many lines as the width needs; a word longer than
  // the width stands on a line of its own.
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString wrapped;
  QString line;
  for (const QString& word : words) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      wrapped += line + QLatin1Char('\n');
      line = word;
    } else {
      line = longer;
    }
  }
  return wrapped + line;
}

void CMainFrame::ShowPrompt(const QString& tip) {
  if (m_messagePane == nullptr) return;
  const QString text = tip.isEmpty() ? QString::fromUtf8(kIdleMessage) : tip;
  // The pane takes what the note pane leaves; a prompt longer than that
  // wraps, and the bar grows by the lines it needs while it is shown.
  const int width = m_messagePane->contentsRect().width() - 2 * m_messagePane->margin();
  const QString wrapped = WrapPrompt(text, m_messagePane->fontMetrics(), std::max(1, width));
  const int lines = static_cast<int>(wrapped.count(QLatin1Char('\n'))) + 1;
  m_messagePane->setMinimumHeight(lines > 1 ? lines * m_messagePane->fontMetrics().lineSpacing() : 0);
  m_messagePane->setText(wrapped);
  m_messagePane->setToolTip(lines > 1 ? text : QString());
}

void CMainFrame::CreateAccelerators() {
  const auto add = [this](const char* keys, int id, void (CMainFrame::*send)(int)) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, id, send] { (this->*send)(id); });
  };
  for (const CommandRow& command : CommandTable()) {
    for (const char* keys : command.keys) add(keys, command.id, &CMainFrame::OnCommand);
    for (const char* keys : command.enabledKeys) add(keys, command.id, &CMainFrame::OnEnabledCommand);
  }
}

void CMainFrame::OnEnabledCommand(int id) {
  // The state of this moment, as a menu has it when it drops down.
  UpdateCommandStates();
  const QAction* a = action(id);
  if (a == nullptr || !a->isEnabled()) return;
  OnCommand(id);
}

bool CMainFrame::IsListKey(const QKeyEvent& key) {
  if ((key.modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier)) != Qt::NoModifier) return false;
  switch (key.key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Space: case Qt::Key_Backspace:
      return true;
    default:
      return false;
  }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_userCombo && event->type() == QEvent::ShortcutOverride &&
      IsListKey(*static_cast<QKeyEvent*>(event))) {
    // Taken from the window's shortcuts: the key goes to the list.
    event->accept();
    return true;
  }
  if ((watched == m_wndView || watched == m_overview) &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && m_viewEdge != nullptr) {
    m_viewEdge->update();  // the focus mark
  }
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
  for (int notches = m_wheel.Add(delta); notches != 0; notches += notches > 0 ? -1 : 1) {
    OnEnabledCommand(notches > 0 ? ID_NOTES_PREV : ID_NOTES_NEXT);
  }
}

QAction* CMainFrame::action(int id) const {
  const auto it = m_commands.find(id);
  return it == m_commands.end() ? nullptr : it->second.action;
}

void CMainFrame::OnCommand(int id) {
  // An export holds the notes it writes: nothing may change them meanwhile;
  // nor while a note file is read.
  if (m_exporting || m_loading) return;
  const auto it = m_commands.find(id);
  if (it != m_commands.end() && it->second.binding != nullptr) (this->*(it->second.binding->handler))();
  // A dialog the command opened has closed: without a window manager
  // nothing hands the focus back, and the keys would go nowhere.
  if (isVisible() && QApplication::activeWindow() == nullptr) activateWindow();
  UpdateCommandStates();
}

void CMainFrame::UpdateTitle() {
  const std::string title = WindowTitle(m_app.IsOpenedDirectly(), m_app.GetCurrentFile());
  setWindowTitle(QFile::decodeName(QByteArray::fromStdString(title)));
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
  if (m_exporting || !AcceptFileDrop(event)) return;
  const std::optional<QString> file = DroppedFile(event->mimeData());
  // Opened once the drop has ended: a message box inside the drop would hold
  // the program the file came from until it is closed.
  const std::string path = QFile::encodeName(*file).toStdString();
  QMetaObject::invokeMethod(this, [this, path] { OpenNoteFile(path); }, Qt::QueuedConnection);
}

namespace {

// The path as the list keeps it: absolute, its bytes otherwise as given.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  return QFile::encodeName(QDir::currentPath()).toStdString() + "/" + path;
}

// Nothing at all at the path (not even a dangling link).
bool IsGone(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return status.type() == std::filesystem::file_type::not_found;
}

}  // namespace

void CMainFrame::OpenNoteFile(const std::string& path) {
  if (m_exporting || m_loading) return;
  const std::string absolute = AbsolutePath(path);
  CVobixViewerApp::ChosenFile outcome;
  if (!ReadsAside(absolute)) {
    // Nothing to read (what is wrong is said at once), or a file on a local
    // disk, read at once as fast as ever.
    outcome = m_app.ShowChosenFile(absolute);
  } else {
    // Read off the window's thread; Cancel keeps what is on show.
    BackgroundLoadOutcome read = ReadNoteFile(absolute);
    if (read.cancelled || !read.notes) return;
    outcome = m_app.ShowChosenFileLoaded(absolute, std::move(*read.notes), read.result);
  }
  if (outcome == CVobixViewerApp::ChosenFile::kShown) {
    // The synced users stay in the list, none of them chosen: choosing one
    // goes back to their notes.
    SelectCurrentUser();
    m_recent.Add(absolute);
  } else if (IsGone(absolute)) {
    m_recent.Remove(absolute);
  }
  FillRecentMenu();
  UpdateTitle();
  FollowMark();
  RepaintNow();
  UpdateCommandStates();
}

BackgroundLoadOutcome CMainFrame::ReadNoteFile(const std::string& path) {
  // No command while the file is read: the notes on show stay as they are.
  m_loading = true;
  BackgroundLoadOutcome read = LoadInBackground(path, this, m_loadOptions);
  m_loading = false;
  if (isVisible() && QApplication::activeWindow() == nullptr) activateWindow();
  return read;
}

void CMainFrame::LoadNamedFileInBackground() {
  BackgroundLoadOutcome read = ReadNoteFile(m_app.GetCurrentFile());
  m_app.TakeNamedFileLoad(read.cancelled ? nullptr : std::move(read.notes), read.result);
  RememberNamedFile();
  RepaintNow();
}

void CMainFrame::LoadSyncedFileInBackground() {
  BackgroundLoadOutcome read = ReadNoteFile(m_app.GetCurrentFile());
  m_app.TakeSyncedFileLoad(read.cancelled ? nullptr : std::move(read.notes), read.result);
  FollowMark();
  RepaintNow();
  UpdateCommandStates();
}

bool CMainFrame::ReadsAside(const std::string& path) const {
  return ProbeFile(path).kind == FileKind::kRegular && (m_loadOptions.alwaysAside || ReadsMayBeSlow(path));
}

void CMainFrame::RememberNamedFile() {
  if (!m_app.IsOpenedDirectly() || m_app.NoteCount() == 0) return;
  m_recent.Add(AbsolutePath(m_app.GetCurrentFile()));
  FillRecentMenu();
}

void CMainFrame::FillRecentMenu() {
  if (m_recentMenu == nullptr) return;
  m_recentMenu->clear();
  const std::vector<std::string>& paths = m_recent.Paths();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    QAction* item = m_recentMenu->addAction(RecentFiles::ItemText(i, paths[i]));
    connect(item, &QAction::triggered, this, [this, i] { OnFileOpenRecent(i); });
  }
  m_recentMenu->setEnabled(!paths.empty());
}

void CMainFrame::OnFileOpenRecent(std::size_t index) {
  if (index >= m_recent.Paths().size()) return;
  // A copy: opening reorders the list.
  const std::string path = m_recent.Paths()[index];
  OpenNoteFile(path);
}

void CMainFrame::OnFileOpen() {
  QString folder = QDir::homePath();
  if (!m_app.GetCurrentFile().empty()) {
    const QFileInfo current(QFile::decodeName(QByteArray::fromStdString(m_app.GetCurrentFile())));
    if (current.dir().exists()) folder = current.absolutePath();
  }
  // Every file is offered: note files carry no fixed extension.
  const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open Note File"), folder,
                                                      QStringLiteral("All files (*)"));
  if (chosen.isEmpty()) return;
  OpenNoteFile(QFile::encodeName(chosen).toStdString());
}

void CMainFrame::RepaintNow() {
  if (OverviewShown()) {
    // A reload keeps the scroll position where it still exists.
    m_overview->NotesChanged();
    m_overview->viewport()->repaint();
  } else if (m_wndView != nullptr) {
    m_wndView->repaint();
  }
  // The pane too: while a message box is open, no idle update runs.
  UpdateCommandStates();
}

bool CMainFrame::OverviewShown() const { return m_overview != nullptr && !m_overview->isHidden(); }

void CMainFrame::FollowMark() {
  if (OverviewShown()) m_overview->ShowMark();
}

// --- Note commands -------------------------------------------------------

void CMainFrame::StepNote(CVobixViewerApp::NoteStep step) {
  m_app.StepNote(step);
  FollowMark();
  // Whether or not the selection moved, the view is repainted at once.
  RepaintNow();
}

void CMainFrame::OnNotesFirst() { StepNote(CVobixViewerApp::NoteStep::kFirst); }
void CMainFrame::OnNotesPrev() { StepNote(CVobixViewerApp::NoteStep::kPrev); }
void CMainFrame::OnNotesNext() { StepNote(CVobixViewerApp::NoteStep::kNext); }
void CMainFrame::OnNotesLast() { StepNote(CVobixViewerApp::NoteStep::kLast); }

void CMainFrame::OnUpdateIndicatorNote(CCmdUI& cmdUI) const {
  cmdUI.Enable();
  cmdUI.SetText(QString::fromStdString(NotePaneText(m_app)));
}

void CMainFrame::OnSelChangeUser() {
  if (m_userCombo == nullptr || m_exporting || m_loading) return;
  const int position = m_userCombo->currentIndex();
  if (position < 0) return;
  bool ok = false;
  const int index = m_userCombo->itemData(position).toInt(&ok);
  if (!ok) return;
  const CVobixUser* user = m_app.GetUser(index);
  if (user == nullptr) return;
  if (ReadsAside(user->GetFilePath())) {
    // Read off the window's thread; Cancel keeps what is on show, and the
    // list goes back to the user on show (as it does after a choice made
    // while the file was read, which the list did not act on).
    BackgroundLoadOutcome read = ReadNoteFile(user->GetFilePath());
    const bool switched =
        m_app.SwitchToUserLoaded(index, read.cancelled ? nullptr : std::move(read.notes), read.result);
    SelectCurrentUser();
    if (!switched) return;
  } else if (!m_app.SwitchToUser(index)) {
    return;
  }
  UpdateTitle();
  FollowMark();
  RepaintNow();
  UpdateCommandStates();
}

// --- Commands on the current note and the dialogs --------------------------

void CMainFrame::OnFileSaveBitmap() {
  QtSaveFileDialog dialog(this);
  SaveCurrentNoteBitmap(m_app.CurrentNote(), m_app.CurrentNoteIndex(), dialog, m_app.Messages());
}

void CMainFrame::OnEditCopy() {
  QtClipboard clipboard;
  CopyCurrentNoteBitmap(m_app.CurrentNote(), clipboard, m_app.Messages());
}

void CMainFrame::OnFilePrint() {
  // Drawing leaves the note's m_nScale at the printer's scale; the view's
  // next paint sets it back.
  QtPrintDialogChooser chooser(this);
  PrintCurrentNote(m_app.CurrentNote(), chooser, m_app.Messages());
}

void CMainFrame::OnHelpViewer() {
  CHelpDlg dialog(LoadWebAddresses().hotSyncDownload, this);
  dialog.exec();
}

void CMainFrame::OnHelpKeys() {
  CKeysDlg dialog(this, m_userCombo != nullptr);
  dialog.exec();
}

void CMainFrame::OnFileExportAll() {
  if (m_app.NoteCount() == 0) return;
  CExportAllDlg dialog(m_lastExport, m_app.GetCurrentFile(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const ExportAllChoice choice = dialog.Choice();
  if ((choice.pdf ? choice.pdfFile : choice.folder).empty()) return;
  m_lastExport = choice;
  const ExportAllOutcome outcome = ExportAllNotes(choice);
  if (m_closeAfterExport) {
    close();
    return;
  }
  const bool failed = outcome.tally.failed > 0 || !outcome.firstFailure.empty();
  QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, QString::fromUtf8(kAppTitle),
                  QString::fromStdString(ExportAllSummary(outcome)), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

ExportAllOutcome CMainFrame::ExportAllNotes(const ExportAllChoice& choice,
                                            const std::function<void(ExportAllRun&)>& prepare) {
  // The PDF's title is the note file's name, as vobix-export gives it.
  ExportAllRun run(m_app.Notes(), choice, FileNameOf(m_app.GetCurrentFile()), this);
  if (prepare) prepare(run);
  m_exporting = true;
  m_run = &run;
  const ExportAllOutcome outcome = run.Exec();
  m_run = nullptr;
  m_exporting = false;
  RepaintNow();
  UpdateCommandStates();
  return outcome;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // While a note file is read, closing waits for its reading to end.
  if (m_loading) {
    event->ignore();
    return;
  }
  // Closing during an export stops it between two files; the window closes
  // once it has stopped.
  if (m_exporting) {
    m_closeAfterExport = true;
    event->ignore();
    if (m_run != nullptr) m_run->Cancel();
    return;
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::OnAppAbout() {
  DesktopBrowserOpener opener;
  CAboutDlg dialog(LoadWebAddresses().makerSite, opener, AppIcon(), this);
  dialog.exec();
}

void CMainFrame::OnAppExit() { close(); }

// --- The bars ------------------------------------------------------------------

void CMainFrame::OnViewToolbar() {
  if (m_wndToolBar != nullptr) m_wndToolBar->setVisible(!m_wndToolBar->isVisible());
}

void CMainFrame::OnViewStatusBar() { statusBar()->setVisible(!statusBar()->isVisible()); }

void CMainFrame::OnViewOverview() {
  if (m_overview == nullptr || m_wndView == nullptr) return;
  const bool show = !OverviewShown();
  // One of the two fills the view's place and has the focus. The one going
  // is hidden first: showing the other lays it out at once, and with the
  // two of them visible it would get a share of the place (none at all for
  // the note view), and its paint below would be lost.
  QWidget* shown = show ? static_cast<QWidget*>(m_overview) : m_wndView;
  QWidget* going = show ? static_cast<QWidget*>(m_wndView) : m_overview;
  going->setVisible(false);
  shown->setVisible(true);
  setFocusProxy(shown);
  shown->setFocus();
  if (show) m_overview->ShowMark();
  RepaintNow();
}

void CMainFrame::OnUpdateViewOverview(CCmdUI& cmdUI) const {
  cmdUI.Enable();
  cmdUI.SetCheck(OverviewShown());
}

void CMainFrame::OnUpdateViewToolbar(CCmdUI& cmdUI) const {
  cmdUI.Enable();
  cmdUI.SetCheck(m_wndToolBar != nullptr && !m_wndToolBar->isHidden());
}

void CMainFrame::OnUpdateViewStatusBar(CCmdUI& cmdUI) const {
  cmdUI.Enable();
  cmdUI.SetCheck(!statusBar()->isHidden());
}

// --- Idle update -------------------------------------------------------------

void CMainFrame::UpdateCommandStates() {
  for (const auto& [id, command] : m_commands) {
    CCmdUI cmdUI;
    cmdUI.Enable(CommandEnabled(*command.row, m_app));
    if (command.binding != nullptr && command.binding->update != nullptr) (this->*(command.binding->update))(cmdUI);
    if (command.action->isEnabled() != cmdUI.enabled) command.action->setEnabled(cmdUI.enabled);
    if (command.action->isCheckable() && command.action->isChecked() != cmdUI.checked) {
      command.action->setChecked(cmdUI.checked);
    }
  }
  UpdateViewAccessibility();
  if (m_notePane != nullptr) {
    CCmdUI pane;
    OnUpdateIndicatorNote(pane);
    if (m_notePane->text() != pane.text) {
      m_notePane->setText(pane.text);
      FitNotePane();
    }
  }
}

void CMainFrame::UpdateViewAccessibility() {
  if (m_wndView == nullptr) return;
  // Set only when they change: each setting tells a screen reader.
  const QString name = NoteViewAccessibleName(m_app.CurrentNoteIndex(), m_app.NoteCount());
  if (m_wndView->accessibleName() != name) m_wndView->setAccessibleName(name);
  const std::string& file = m_app.GetCurrentFile();
  const QString description =
      file.empty() ? QString() : QStringLiteral("Notes of %1").arg(QFile::decodeName(QByteArray::fromStdString(file)));
  if (m_wndView->accessibleDescription() != description) m_wndView->setAccessibleDescription(description);
}

void CMainFrame::FitNotePane() {
  // At least as wide as the pane's template text (" Note 0 Of 0 "), and as
  // wide as the text it shows: the bar gives the message pane only the rest.
  const QFontMetrics metrics = m_notePane->fontMetrics();
  const int text = std::max(metrics.horizontalAdvance(QString::fromUtf8(kNotePaneTemplate)),
                            metrics.horizontalAdvance(m_notePane->text()));
  m_notePane->setFixedWidth(text + 2 * m_notePane->frameWidth() + 2 * m_notePane->margin() + 2);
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
  m_app.SetWindowSize(size.width(), size.height());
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
  if (OverviewShown()) {
    m_overview->setFocus();
  } else if (m_wndView != nullptr) {
    m_wndView->setFocus();
  }
}

}  // namespace vobix
