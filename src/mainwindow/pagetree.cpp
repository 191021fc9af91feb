/*
 * Shows the project's pages as a tree that is filled on demand, and turns mouse and key input into
 * the three signals of PageTreeView. PageTreeView starts drags itself in mouseMoveEvent and runs
 * them with QDrag::exec. dropEvent only records the node under the drop, and nodeDropped is sent
 * after exec returns. PageTree keeps the key-to-item map m_nodes: rebuild clears it and reads the
 * root and the top level, addNode registers each node, and loadChildren swaps a placeholder for
 * the sub-pages read when a node is expanded. Both classes share the item roles on column 0.
 */
#include "pagetree.h"

#include "projectdb.h"
#include "readablecolours.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// These are the data roles on column 0. KeyRole holds "@" plus the page ID, PlaceholderRole marks
// the placeholder child, and LoadedRole becomes true once the node's sub-pages are read.
enum Role { KeyRole = Qt::UserRole + 1, PlaceholderRole, LoadedRole };

// The drag and drop handlers accept only this format, and only from this same view.
const QString kMime = QStringLiteral("application/x-galvora-page");

} // namespace

// ---- PageTreeView -------------------------------------------------------------------------

PageTreeView::PageTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(false); // drags are started by hand, once the mouse reaches another node
    setAcceptDrops(true);
    setAutoScroll(true);
    setAutoScrollMargin(3);
    setDropIndicatorShown(false); // the target node is highlighted instead
    setExpandsOnDoubleClick(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

QTreeWidgetItem *PageTreeView::nodeAt(const QPoint &pos) const
{
    QTreeWidgetItem *item = itemAt(pos);
    // A placeholder is no node, so pressing on it or dropping on it gives null.
    if (!item || item->data(0, PlaceholderRole).toBool())
        return nullptr;
    // The item's rectangle leaves out the indentation with the expand sign.
    if (pos.x() < visualItemRect(item).left())
        return nullptr;
    return item;
}

void PageTreeView::setDropHighlight(QTreeWidgetItem *item)
{
    // Passing the item that is already highlighted changes nothing.
    if (m_dropHighlight == item)
        return;
    if (m_dropHighlight) {
        // Clearing both roles gives the previous item back its default colours.
        m_dropHighlight->setData(0, Qt::BackgroundRole, QVariant());
        m_dropHighlight->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_dropHighlight = item;
    if (m_dropHighlight) {
        // The ground with its text: the palette's text may not stand out on it.
        const QColor ground = palette().brush(QPalette::Highlight).color().lighter(150);
        m_dropHighlight->setData(0, Qt::BackgroundRole, ground);
        m_dropHighlight->setData(0, Qt::ForegroundRole, textColourOn(ground));
    }
}

void PageTreeView::keyPressEvent(QKeyEvent *event)
{
    // The current item is compared after the base class has handled the key, so moves by arrows,
    // page keys or type-ahead are seen.
    const QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem *now = currentItem();
    const int key = event->key();
    // The confirm keys report the node even when it stays current, for example Return on the node
    // that is already current.
    const bool confirmed = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
    if (now && (now != before || confirmed) && !now->data(0, PlaceholderRole).toBool())
        emit nodeChosen(now);
}

void PageTreeView::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *node = nodeAt(event->position().toPoint());
    // The press point is kept as the start for the drag distance in mouseMoveEvent.
    m_pressPos = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
    // A press on a node clears a highlight left by a drag; a press beside the nodes keeps it.
    if (node)
        setDropHighlight(nullptr);
    // The signal is sent for null too, so the receiver also learns of presses on empty space or on
    // expand signs.
    emit nodePressed(node);
}

void PageTreeView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with other buttons, and moves while a drag is running, get the base handling.
    // Left-button moves never reach the base class, so it cannot move the selection while the
    // button is held.
    if (event->buttons() != Qt::LeftButton || m_dragging) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    QTreeWidgetItem *under = nodeAt(event->position().toPoint());
    // What gets dragged is the selected node, not the node under the mouse.
    QTreeWidgetItem *selectedNode = selectedItems().isEmpty() ? nullptr : selectedItems().first();
    // When dragAllowed is unset, drags are always allowed.
    if (!under || !selectedNode || (dragAllowed && !dragAllowed()))
        return;
    // A drag starts once the mouse, the button still down, reaches another node.
    if (under == selectedNode)
        return;
    // m_dragging sends the moves that arrive during exec's own event loop to the base class,
    // instead of starting a second drag.
    m_dragging = true;
    m_dropTarget = nullptr;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(kMime, PageTree::keyOf(selectedNode).toUtf8());
    drag->setMimeData(mime);
    // exec blocks until the drop or the cancel, and dropEvent fills m_dropTarget in the meantime.
    drag->exec(Qt::MoveAction);
    m_dragging = false;
    // The target is taken and reset before the signal, so a receiver that rebuilds the tree finds
    // no stale target. A cancelled drag, or a drop beside the nodes, leaves it null and sends
    // nothing.
    QTreeWidgetItem *target = m_dropTarget;
    m_dropTarget = nullptr;
    if (target)
        emit nodeDropped(target);
}

void PageTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(kMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PageTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this || !event->mimeData()->hasFormat(kMime)) {
        event->ignore();
        return;
    }
    // Scrolls near the edges (autoScroll) and keeps the target highlighted.
    QTreeWidget::dragMoveEvent(event);
    // Over empty space or a placeholder, the previous highlight stays.
    if (QTreeWidgetItem *under = nodeAt(event->position().toPoint()))
        setDropHighlight(under);
    // The move is accepted even where no node is under the mouse; a drop there records null.
    event->acceptProposedAction();
}

void PageTreeView::dropEvent(QDropEvent *event)
{
    if (event->source() != this || !event->mimeData()->hasFormat(kMime)) {
        event->ignore();
        return;
    }
    // The drop is only recorded here; mouseMoveEvent sends nodeDropped once exec has returned.
    m_dropTarget = nodeAt(event->position().toPoint());
    event->setDropAction(Qt::IgnoreAction); // the move dialog moves the page, not the view
    event->accept();
}

// ---- PageTree -----------------------------------------------------------------------------

PageTree::PageTree(PageTreeView *view, QObject *parent) : QObject(parent), m_view(view)
{
    // However a node is expanded, its sub-pages are read the first time.
    connect(m_view, &QTreeWidget::itemExpanded, this, &PageTree::loadChildren);
}

QString PageTree::keyOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

QIcon PageTree::typeIcon(int type)
{
    // Each icon is drawn once per type value and then cached for the life of the process.
    static QHash<int, QIcon> icons;
    if (const auto it = icons.constFind(type); it != icons.constEnd())
        return it.value();
    // 1 normal, 2 external, 3 hidden, 4 auction, 5 home page.
    static const QColor colours[] = {QColor(0x4a, 0x7e, 0xbb), QColor(0x3a, 0x9a, 0x4a), QColor(0x99, 0x99, 0x99),
                                     QColor(0xd0, 0x8a, 0x20), QColor(0xc0, 0x30, 0x30)};
    static const char *letters[] = {"", "E", "B", "A", ""};
    // Values outside 1 to 5 take the colours of the nearest end, so 0 uses those of 1. They are
    // still cached under their own value.
    const int i = std::clamp(type, 1, 5) - 1;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colours[i].darker(130));
    // Type 3 gets a white fill instead of a lightened colour.
    p.setBrush(type == 3 ? QColor(Qt::white) : colours[i].lighter(170));
    // Only type 5 is drawn as a house. Every other type is a page rectangle with the letter from
    // letters, and type 1 has no letter.
    if (type == 5) {
        const QPolygon house({QPoint(8, 1), QPoint(15, 7), QPoint(13, 7), QPoint(13, 15), QPoint(3, 15), QPoint(3, 7),
                              QPoint(1, 7)});
        p.drawPolygon(house);
    } else {
        p.drawRect(2, 1, 11, 14);
        p.setPen(colours[i].darker(150));
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(2, 1, 11, 14), Qt::AlignCenter, QString::fromLatin1(letters[i]));
    }
    // Painting must end before the pixmap is turned into an icon.
    p.end();
    icons.insert(type, QIcon(pm));
    return icons.value(type);
}

void PageTree::clear()
{
    // The highlight is dropped before the items are deleted; otherwise its next change would write
    // to a deleted item.
    m_view->setDropHighlight(nullptr);
    m_nodes.clear();
    m_view->clear();
}

bool PageTree::rebuild(QString *error)
{
    const QSqlDatabase db = dbProjekt();
    // Updates stay paused while the whole tree is refilled. No path returns before they are turned
    // back on.
    m_view->setUpdatesEnabled(false);
    clear();
    QString failure;
    const std::optional<TreePage> root = readTreeRoot(db, &failure);
    // When no root comes back and failure stays empty, the result is true with an empty tree, and
    // hasRoot tells the caller.
    bool ok = failure.isEmpty();
    if (root) {
        // The home page gets image 5 whatever its stored type. It is marked loaded at once because
        // its children are read right here.
        QTreeWidgetItem *rootNode = addNode(nullptr, *root, 5);
        rootNode->setData(0, LoadedRole, true);
        // "00" is the home page's ID, so this reads the top-level pages.
        const QList<TreePage> top = readTreeChildren(db, QStringLiteral("00"), &failure);
        ok = failure.isEmpty();
        for (const TreePage &p : top) {
            QTreeWidgetItem *n = addNode(rootNode, p, p.type);
            expandRemembered(n, p.expanded);
        }
        // The node is expanded only after its children exist; the itemExpanded then meets a node
        // already marked loaded and reads nothing again.
        rootNode->setExpanded(true);
    }
    m_view->setUpdatesEnabled(true);
    if (error)
        *error = failure;
    return ok;
}

QTreeWidgetItem *PageTree::addNode(QTreeWidgetItem *parent, const TreePage &page, int image)
{
    auto *n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_view);
    // ensureNode and expandedStates rely on this "@" prefix.
    const QString key = QStringLiteral("@") + page.id;
    n->setText(0, page.heading);
    n->setIcon(0, typeIcon(image));
    n->setData(0, KeyRole, key);
    // A page without a first child type has no sub-pages, so it counts as loaded and gets no
    // expand sign.
    n->setData(0, LoadedRole, !page.firstChildType.has_value());
    m_nodes.insert(key, n);
    if (page.firstChildType) {
        // Shows the node as expandable until its sub-pages are read.
        auto *placeholder = new QTreeWidgetItem(n);
        // The placeholder shows the first child's type as its text. Its key is never put into
        // m_nodes, so node() never returns it.
        placeholder->setText(0, QString::number(*page.firstChildType));
        placeholder->setData(0, KeyRole, key + QStringLiteral("01"));
        placeholder->setData(0, PlaceholderRole, true);
    }
    return n;
}

QTreeWidgetItem *PageTree::addNewNode(QTreeWidgetItem *parent, const QString &key, const QString &text)
{
    TreePage page;
    // The leading "@" is dropped to get the page ID. Without a firstChildType the new node is
    // loaded and has no placeholder.
    page.id = key.mid(1);
    page.heading = text;
    page.type = 1;
    return addNode(parent, page, 1);
}

void PageTree::expandRemembered(QTreeWidgetItem *node, bool expanded)
{
    // Only a node with a remembered expanded state and at least one child is opened. Loading first
    // means setExpanded reads nothing again, and the loading recurses to any depth.
    if (!expanded || node->childCount() == 0)
        return;
    loadChildren(node);
    node->setExpanded(true);
}

void PageTree::loadChildren(QTreeWidgetItem *node)
{
    // A null node or one already loaded is left alone, so repeated expansions read the database
    // only once.
    if (!node || node->data(0, LoadedRole).toBool())
        return;
    // The node is marked before reading, so the itemExpanded raised by setExpanded below re-enters
    // and returns at once.
    node->setData(0, LoadedRole, true);
    const QString id = keyOf(node).mid(1);
    const QList<TreePage> children = readTreeChildren(dbProjekt(), id);
    // The placeholder gives way to the real sub-pages.
    const bool wasExpanded = node->isExpanded();
    // takeChildren detaches the placeholder and any other child so that they can be deleted.
    const QList<QTreeWidgetItem *> old = node->takeChildren();
    qDeleteAll(old);
    QList<QTreeWidgetItem *> added;
    for (const TreePage &p : children)
        added << addNode(node, p, p.type);
    // When removing the children left the node collapsed, it is opened again.
    if (wasExpanded && !node->isExpanded())
        node->setExpanded(true);
    // Remembered states are applied only after all siblings exist; added and children share their
    // indices.
    for (int i = 0; i < added.size(); ++i)
        expandRemembered(added.at(i), children.at(i).expanded);
}

QTreeWidgetItem *PageTree::ensureNode(const QString &key)
{
    if (QTreeWidgetItem *n = node(key))
        return n;
    const QString id = key.mid(1);
    // The key needs "@" and an ID of at least four characters. The home page and the top-level
    // pages are loaded by a rebuild, so node() alone finds them or nothing does.
    if (!key.startsWith(u'@') || id.size() < 4)
        return nullptr;
    // Opens the branch from the top: "@01", "@0102", ... up to the parent of the page.
    for (int len = 2; len < id.size(); len += 2) {
        QTreeWidgetItem *ancestor = node(QStringLiteral("@") + id.left(len));
        // A missing ancestor means no such page is in the tree.
        if (!ancestor)
            return nullptr;
        loadChildren(ancestor);
        ancestor->setExpanded(true);
    }
    // The result is still null when the loaded parent has no such child.
    return node(key);
}

void PageTree::select(QTreeWidgetItem *n)
{
    if (!n)
        return;
    // This sets both the current and the selected item. It emits no nodeChosen, which only keys
    // send.
    m_view->setCurrentItem(n);
    n->setSelected(true);
}

QTreeWidgetItem *PageTree::selected() const
{
    const auto items = m_view->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QHash<QString, bool> PageTree::expandedStates() const
{
    QHash<QString, bool> states;
    // Only loaded nodes are covered, and their keys lose the "@"; placeholders are not in m_nodes.
    for (auto it = m_nodes.constBegin(); it != m_nodes.constEnd(); ++it)
        states.insert(it.key().mid(1), it.value()->isExpanded());
    return states;
}
