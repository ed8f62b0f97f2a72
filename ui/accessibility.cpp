/*
 * Plugs a factory into Qt's accessibility that answers for two kinds of widget: the overview and
 * toolbar buttons whose default action carries a command name. SetCommandAccessibility stores name
 * and key as dynamic properties on the action, and the button's interface reads them back at each
 * query. The overview's interface makes one item per note on demand and remembers it by Qt's id.
 * Items hold just the view and an index, so name, place and state are worked out afresh when
 * asked. Grid positions are in device pixels and scrolled content, screen positions in logical
 * pixels, and rect and childAt convert between the two.
 */
#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QVariant>
#include <QtMath>

#include <map>

#include "ui/overview_view.h"

namespace vobix {
namespace {

// Doubles as the mark of a command's action: its mere presence decides whether a button gets the
// interface below.
constexpr char kNameProperty[] = "vobixAccessibleName";
constexpr char kKeyProperty[] = "vobixAccessibleKey";

// A toolbar button of a command: its name without the key, the key as its
// shortcut, pressed by its one action.
class CommandButtonAccessible final : public QAccessibleWidget {
 public:
  explicit CommandButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  // An action with the mark answers for these three texts even when its value is empty; other
  // texts, and buttons without a marked action, go to Qt's own answer.
  QString text(QAccessible::Text t) const override {
    const QAction* action = Action();
    if (action != nullptr) {
      if (t == QAccessible::Name) return action->property(kNameProperty).toString();
      if (t == QAccessible::Accelerator) return action->property(kKeyProperty).toString();
      if (t == QAccessible::Description) return action->statusTip();
    }
    return QAccessibleWidget::text(t);
  }

  // The plain widget state knows nothing of buttons, so the checked and pressed parts are added
  // here.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const auto* button = static_cast<const QToolButton*>(widget());
    if (button->isCheckable()) {
      s.checkable = true;
      s.checked = button->isChecked();
    }
    if (button->isDown()) s.pressed = true;
    return s;
  }

  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

  // A press on a disabled button is swallowed here and not passed on to the base class.
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (widget()->isEnabled()) static_cast<QToolButton*>(widget())->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  // Goes through text() so that the key reported here and the accelerator text come from the same
  // property. An empty key leaves the answer to the base class.
  QStringList keyBindingsForAction(const QString& name) const override {
    const QString key = text(QAccessible::Accelerator);
    if (name == pressAction() && !key.isEmpty()) return {key};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  // Looked up at each call, since a button's default action can be replaced or lose its mark after
  // this interface was made.
  [[nodiscard]] const QAction* Action() const {
    const QAction* action = static_cast<const QToolButton*>(widget())->defaultAction();
    return action != nullptr && action->property(kNameProperty).isValid() ? action : nullptr;
  }
};

class OverviewAccessible;

// One note of the overview: "Note n", selected (and focused) when marked.
class OverviewCellAccessible final : public QAccessibleInterface {
 public:
  OverviewCellAccessible(COverviewView* view, int index) : m_view(view), m_index(index) {}

  // The index needs no check against zero, as child() makes items for indexes from 0 up. It can
  // become too large when the number of notes drops.
  [[nodiscard]] bool isValid() const override { return m_view != nullptr && m_index < m_view->noteCount(); }
  // A note is painted by the view and has no QObject of its own, so window and parent have to be
  // given through the view.
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override {
    return m_view != nullptr ? m_view->window()->windowHandle() : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_view.data());
  }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  [[nodiscard]] QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("Note %1").arg(m_index + 1);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Takes the scroll offset off first, then divides by the pixel ratio. At ratio 1.5, a cell at
  // left 100 and 50 wide becomes left 66 and width 34. qFloor also rounds down for cells scrolled
  // above the top, where the position is negative.
  [[nodiscard]] QRect rect() const override {
    if (!isValid()) return {};
    const qreal dpr = m_view->devicePixelRatioF();
    const QRect device = m_view->grid().cellRect(m_index).translated(0, -m_view->verticalScrollBar()->value());
    const QRect logical(qFloor(device.left() / dpr), qFloor(device.top() / dpr), qCeil(device.width() / dpr),
                        qCeil(device.height() / dpr));
    return QRect(m_view->viewport()->mapToGlobal(logical.topLeft()), logical.size());
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    if (m_index == m_view->markedNote()) {
      s.selected = true;
      // The view holds the keyboard focus for its notes, so the marked note counts as focused just
      // while the view has it.
      s.focused = m_view->hasFocus();
    }
    if (!m_view->isVisible()) s.invisible = true;
    return s;
  }

 private:
  // Becomes null by itself when the view is destroyed, which isValid() and the other methods test
  // for.
  QPointer<COverviewView> m_view;
  int m_index;
};

// The overview as a list of its notes. Its items are made as they are asked
// for, kept (registered with Qt, which hands out their ids) while the list
// lives, and let go with it or when their note goes.
class OverviewAccessible final : public QAccessibleWidget {
 public:
  explicit OverviewAccessible(COverviewView* view) : QAccessibleWidget(view, QAccessible::List) {
    QObject::connect(view, &COverviewView::notesCounted, view, [this](int count) { Trim(count); });
  }
  // Qt owns registered interfaces until told to delete them, so the items would stay in its
  // registry without this.
  ~OverviewAccessible() override {
    for (const auto& [index, id] : m_cells) QAccessible::deleteAccessibleInterface(id);
  }

  [[nodiscard]] int childCount() const override { return View()->noteCount(); }
  // Returns the same item for the same index until Trim drops it, so a caller can compare items by
  // pointer, as indexOfChild does.
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    const auto found = m_cells.find(index);
    if (found != m_cells.end()) return QAccessible::accessibleInterface(found->second);
    auto* cell = new OverviewCellAccessible(View(), index);
    m_cells[index] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }
  // Searches the items made so far; an interface that did not come from child() gives -1.
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : m_cells) {
      if (QAccessible::accessibleInterface(id) == child) return index;
    }
    return -1;
  }
  // The reverse of the item's rect: scales to device pixels first, then adds the scroll offset,
  // which is in device pixels already. With ratio 1.5 and offset 300, a local y of 40 becomes 360
  // in the grid.
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    COverviewView* view = View();
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    const qreal dpr = view->devicePixelRatioF();
    const QPoint device(static_cast<int>(local.x() * dpr),
                        static_cast<int>(local.y() * dpr) + view->verticalScrollBar()->value());
    const int index = view->grid().indexAt(device);
    return index >= 0 ? child(index) : nullptr;
  }
  [[nodiscard]] QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Overview");
    return QAccessibleWidget::text(t);
  }

 private:
  [[nodiscard]] COverviewView* View() const { return static_cast<COverviewView*>(widget()); }
  // Relies on the map being sorted by index. When 12 notes become 5, lower_bound(5) finds the
  // first item to drop, and items 0 to 4 keep their ids.
  void Trim(int count) {
    for (auto it = m_cells.lower_bound(count); it != m_cells.end();) {
      QAccessible::deleteAccessibleInterface(it->second);
      it = m_cells.erase(it);
    }
  }

  // Mutable because child() is const in Qt's interface yet has to record the item it makes.
  mutable std::map<int, QAccessible::Id> m_cells;
};

// Returning null lets Qt go on to its standard interfaces. Qt keeps the interface it first gets
// for an object, so a button's action must be set and marked before the first query.
QAccessibleInterface* ViewerAccessibleFactory(const QString&, QObject* object) {
  if (auto* overview = qobject_cast<COverviewView*>(object)) return new OverviewAccessible(overview);
  if (auto* button = qobject_cast<QToolButton*>(object)) {
    const QAction* action = button->defaultAction();
    if (action != nullptr && action->property(kNameProperty).isValid()) return new CommandButtonAccessible(button);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(ViewerAccessibleFactory); }

// Even an empty name marks the action, since a property holding an empty string is still valid.
void SetCommandAccessibility(QAction& action, const QString& name, const QString& key) {
  action.setProperty(kNameProperty, name);
  action.setProperty(kKeyProperty, key);
}

// The index counts from 0 and is not checked against the count: -1 with 5 notes gives "Note 0 Of
// 5".
QString NoteViewAccessibleName(int currentIndex, int count) {
  if (count <= 0) return QStringLiteral("Note 0 Of 0");
  return QStringLiteral("Note %1 Of %2").arg(currentIndex + 1).arg(count);
}

}  // namespace vobix
