#pragma once

#include "pagetreedata.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QTreeWidget>

#include <functional>

// The tree view of the pages. Presses, keyboard choices and drags are reported as signals;
// the view never loads pages itself. A press beside the nodes or on a branch's expand sign is
// no press on a node.
class PageTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit PageTreeView(QWidget *parent = nullptr);

    // Whether a drag may start now (no page is being loaded).
    std::function<bool()> dragAllowed;
    // The node under a point of the viewport, or null (branch signs and empty space count as none).
    QTreeWidgetItem *nodeAt(const QPoint &pos) const;
    // The drop target shown while dragging.
    void setDropHighlight(QTreeWidgetItem *item);
    QTreeWidgetItem *dropHighlight() const { return m_dropHighlight; }

signals:
    // A mouse press in the tree: node is null beside the nodes.
    void nodePressed(QTreeWidgetItem *node);
    // A key made node the current one (arrows, page keys, type-ahead), or Return, Enter or
    // Space confirmed it. Sent once the view is done with the key, so that the receiver may
    // rebuild the tree.
    void nodeChosen(QTreeWidgetItem *node);
    // A dragged node was dropped onto target (after the drag has ended).
    void nodeDropped(QTreeWidgetItem *target);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QTreeWidgetItem *m_dropHighlight = nullptr;
    QTreeWidgetItem *m_dropTarget = nullptr;
    QPoint m_pressPos;
    bool m_dragging = false;
};

// The page tree: nodes keyed "@" + page ID, filled lazily from table Seite. A rebuild adds
// the home page and the top-level pages; the sub-pages of a node are read when it is first
// expanded (a node with unread sub-pages carries a placeholder). Remembered expanded states
// (Seite.expanded) are applied while loading, to any depth. Nodes are found by key only.
class PageTree : public QObject
{
    Q_OBJECT
public:
    explicit PageTree(PageTreeView *view, QObject *parent = nullptr);

    PageTreeView *view() const { return m_view; }

    // Empties the tree and loads the root and the top-level pages of the open project (the
    // caller selects). False with *error when the project could not be read; message 9 is for
    // the caller when the home page is missing (hasRoot() false).
    bool rebuild(QString *error = nullptr);
    void clear();
    bool hasRoot() const { return m_nodes.contains(QStringLiteral("@00")); }

    // The loaded node with this key, or null. Placeholders are never found.
    QTreeWidgetItem *node(const QString &key) const { return m_nodes.value(key); }
    // The node with this key, reading the sub-pages of its ancestors where they are not loaded
    // yet (the branch is opened). Null when no such page exists.
    QTreeWidgetItem *ensureNode(const QString &key);
    static QString keyOf(const QTreeWidgetItem *node);
    // Adds a node for a page that has no row yet as the last child of parent.
    QTreeWidgetItem *addNewNode(QTreeWidgetItem *parent, const QString &key, const QString &text);
    // Makes the node the selected one (without loading anything).
    void select(QTreeWidgetItem *node);
    QTreeWidgetItem *selected() const;

    // The expanded state of every loaded node, by page ID.
    QHash<QString, bool> expandedStates() const;
    // Icon of a page type (1 to 4; 5 is the home page).
    static QIcon typeIcon(int type);

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const TreePage &page, int image);
    void loadChildren(QTreeWidgetItem *node);
    void expandRemembered(QTreeWidgetItem *node, bool expanded);

    PageTreeView *m_view;
    QHash<QString, QTreeWidgetItem *> m_nodes;
};
