/*
 * Builds the menu view of the page tree and walks it to produce one page's menu rows. The
 * constructor sorts the pages by ID and indexes them; buildListing derives the level-one list and
 * the per-parent child lists from that order, skipping unlisted and left-out pages, and leaveOut
 * reruns it. menuWalk recurses from level one, descending only below rows on the current page's
 * path. It writes each row through the writer callback and fills the WalkValues neighbours as it
 * passes.
 */
#include "menuwalk.h"

#include "pagepaths.h"

#include <algorithm>

ExportPageTree::ExportPageTree(QList<ExportPage> pages) : m_pages(std::move(pages))
{
    // The sort is stable, so equal IDs keep their given order; m_byId keeps only the first of
    // them, so page() finds the first row of a repeated ID.
    std::stable_sort(m_pages.begin(), m_pages.end(),
                     [](const ExportPage &a, const ExportPage &b) { return a.id < b.id; });
    for (int i = 0; i < m_pages.size(); ++i)
        if (!m_byId.contains(m_pages.at(i).id))
            m_byId.insert(m_pages.at(i).id, i);
    buildListing();
}

void ExportPageTree::leaveOut(const QSet<QString> &ids)
{
    // Left-out IDs accumulate across calls; the listing is then rebuilt from all of them.
    m_leftOut.unite(ids);
    buildListing();
}

void ExportPageTree::buildListing()
{
    m_levelOne.clear();
    m_children.clear();
    for (int i = 0; i < m_pages.size(); ++i) {
        const ExportPage &p = m_pages.at(i);
        if (!p.listed() || m_leftOut.contains(p.id))
            continue;
        // String comparison: "05" is level one, "00" is not, and a one-character ID such as "5"
        // also passes. "0503" joins the children of "05", and lists stay in ID order because rows
        // are visited sorted.
        if (p.id > QLatin1String("00") && p.id <= QLatin1String("99") && p.id.size() < 3)
            m_levelOne.push_back(i);
        if (p.id.size() > 2)
            m_children[p.id.left(p.id.size() - 2)].push_back(i);
    }
}

const ExportPage *ExportPageTree::page(const QString &id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_pages.at(*it);
}

void ExportPageTree::setHtml(const QHash<QString, std::optional<QString>> &texts)
{
    // IDs not in the tree are ignored; the list is never resized, so page pointers stay valid.
    ExportPage *pages = m_pages.data();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (const auto at = m_byId.constFind(it.key()); at != m_byId.cend())
            pages[*at].html = it.value();
}

const std::vector<int> &ExportPageTree::listedChildren(const QString &parentId) const
{
    const auto it = m_children.constFind(parentId);
    // An unknown parent gets the shared empty member, so the returned reference stays valid.
    return it == m_children.cend() ? m_none : *it;
}

namespace {

// Indexed by level 1 to 4; index 0 is unused.
constexpr int kActiveSnippet[5] = { 0, 18, 20, 22, 24 };
constexpr int kLinkSnippet[5] = { 0, 12, 19, 21, 23 };

void walkLevel(const ExportPageTree &tree, const std::vector<int> &rows, int level, const QString &currentId,
               const QString &basePrefix, WalkValues &values, const MenuRowWriter &writeRow)
{
    for (const int index : rows) {
        const ExportPage &row = tree.pages().at(index);
        const QString target = PagePaths::linkTarget(row.id, row.dateiname);
        if (level == 1 && row.id == QLatin1String("01"))
            values.first = { row.id, row.heading, target };
        const bool isCurrent = row.id == currentId;
        // For current "0503", row "05" is on the path (its first 2 characters match), so its
        // children are walked and "0503" gets snippet 20.
        const bool onPath = isCurrent || (level < 4 && currentId.left(2 * level) == row.id);
        int snippet;
        if (isCurrent) {
            values.current = row.id;
            snippet = kActiveSnippet[level];
        } else {
            snippet = kLinkSnippet[level];
            // Each row written before the current one overwrites previous, so the last of them
            // stays. next is the first row written after it, which is the current page's first
            // listed child when it has one.
            if (values.current.isEmpty())
                values.previous = { row.id, row.heading, target };
            if (values.next.id.isEmpty() && !values.current.isEmpty())
                values.next = { row.id, row.heading, target };
        }
        writeRow(snippet, row.heading, PagePaths::link(basePrefix, target));
        if (onPath && level < 4)
            walkLevel(tree, tree.listedChildren(row.id), level + 1, currentId, basePrefix, values, writeRow);
    }
}

} // namespace

void menuWalk(const ExportPageTree &tree, const QString &currentId, const QString &basePrefix, WalkValues &values,
              const MenuRowWriter &writeRow)
{
    walkLevel(tree, tree.levelOneRows(), 1, currentId, basePrefix, values, writeRow);
}
