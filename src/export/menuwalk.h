#pragma once

#include "exportpage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

// The page tree as the menus see it, read once per run: every page by ID, and the listed
// children of every page in ID order (listed: a page type that is set and is not 3).
class ExportPageTree
{
public:
    explicit ExportPageTree(QList<ExportPage> pages = {});

    // Every page in ID order.
    const QList<ExportPage> &pages() const { return m_pages; }
    const ExportPage *page(const QString &id) const;
    // Gives the pages of these IDs their texts (pages read without them); pointers to the
    // pages stay valid.
    void setHtml(const QHash<QString, std::optional<QString>> &texts);

    // The listed rows of level 1: IDs of at most two characters after "00" and not after "99".
    const std::vector<int> &levelOneRows() const { return m_levelOne; }
    // The listed rows whose ID is parentId followed by exactly two characters.
    const std::vector<int> &listedChildren(const QString &parentId) const;

    // Leaves these pages (refused by the run: RefusedPages) out of the menus and the paging;
    // page() still finds them.
    void leaveOut(const QSet<QString> &ids);
    bool isLeftOut(const QString &id) const { return m_leftOut.contains(id); }

private:
    void buildListing();

    QList<ExportPage> m_pages;
    QHash<QString, int> m_byId;
    std::vector<int> m_levelOne;
    QHash<QString, std::vector<int>> m_children;
    std::vector<int> m_none;
    QSet<QString> m_leftOut;
};

// A neighbour in menu order: ID, heading and link target (the link without the base prefix).
struct MenuEntry
{
    QString id;
    QString heading;
    QString target;
    bool operator==(const MenuEntry &) const = default;
};

// The walk values of one page. current, previous and next are reset per page; first lives for
// the whole run.
struct WalkValues
{
    QString current;     // ID of the current page's row, once the walk wrote it
    MenuEntry previous;  // starts as the home values
    MenuEntry next;
    MenuEntry first;     // the listed level-1 row "01"
};

// Writes one menu row: snippet number, heading (plain text) and link (the address as it goes
// into the page).
using MenuRowWriter = std::function<void(int snippet, const QString &heading, const QString &link)>;

// Section 12: the menu rows of the page currentId, in ID order: every level-1 row, and below
// every row on the current path its listed children, down to level 4. The current page's row
// takes the active snippet (18, 20, 22, 24), every other row the link snippet (12, 19, 21, 23).
// Records the current page's neighbours in values.
void menuWalk(const ExportPageTree &tree, const QString &currentId, const QString &basePrefix, WalkValues &values,
              const MenuRowWriter &writeRow);
