/*
 * Holds the site's page rows sorted by ID with an index by ID, and builds from them the listing:
 * the rows that are listed and not left out, in ID order and grouped by parent ID for the menus.
 * The listing holds pointers into the rows, which nothing here changes after the constructor, so
 * the pointers stay valid across rebuilds. leaveOut adds IDs and rebuilds the listing; nextListed
 * and previousListed search it by binary search, which needs its ID order.
 */
#include "pagetable.h"

#include <algorithm>

PageTable::PageTable(QList<PageRow> rows) : m_rows(std::move(rows))
{
    // The stable sort keeps rows with equal IDs in their given order; the binary searches below
    // rely on this order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const PageRow &a, const PageRow &b) { return a.id < b.id; });
    m_index.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).id, i);
    buildListing();
}

void PageTable::leaveOut(const QSet<QString> &ids)
{
    // The left-out set only grows; each call rebuilds the listing from every row.
    m_leftOut.unite(ids);
    buildListing();
}

void PageTable::buildListing()
{
    m_listed.clear();
    m_levels.clear();
    for (const PageRow &row : std::as_const(m_rows)) {
        if (!row.isListed() || m_leftOut.contains(row.id))
            continue;
        // IDs shorter than two characters are listed in ID order but belong to no menu level.
        m_listed.append(&row);
        // Two-character IDs form the top level (the home page "00" and the first level),
        // kept under the empty key; every other page under its parent's ID.
        if (row.id.size() == 2)
            m_levels[QString()].append(&row);
        else if (row.id.size() > 2)
            m_levels[row.id.left(row.id.size() - 2)].append(&row);
    }
}

const PageRow *PageTable::byId(const QString &id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.cend() ? nullptr : &m_rows.at(*it);
}

const QList<const PageRow *> &PageTable::menuLevel(const QString &parent) const
{
    // The home page's children are the top level.
    const QString key = parent == QLatin1String("00") ? QString() : parent;
    const auto it = m_levels.constFind(key);
    // A parent without listed children gets the member's empty list, a reference that stays valid.
    return it == m_levels.cend() ? m_none : *it;
}

const PageRow *PageTable::nextListed(const QString &id) const
{
    // The first listed ID greater than id, in string order, so a child follows its parent: with
    // "00", "01", "0101", "02" listed, the next of "01" is "0101"; id itself need not be listed.
    const auto it = std::upper_bound(m_listed.cbegin(), m_listed.cend(), id,
                                     [](const QString &v, const PageRow *r) { return v < r->id; });
    return it == m_listed.cend() ? nullptr : *it;
}

const PageRow *PageTable::previousListed(const QString &id) const
{
    const auto it = std::lower_bound(m_listed.cbegin(), m_listed.cend(), id,
                                     [](const PageRow *r, const QString &v) { return r->id < v; });
    // The last listed ID less than id: the previous of "0101" is "01".
    return it == m_listed.cbegin() ? nullptr : *(it - 1);
}

const PageRow *PageTable::listedById(const QString &id) const
{
    const PageRow *row = byId(id);
    // Null as well for a page that exists but is not listed or is left out.
    return (row && row->isListed() && !m_leftOut.contains(id)) ? row : nullptr;
}
