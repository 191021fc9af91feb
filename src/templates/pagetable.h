#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One row of the page table as the generator reads it.
struct PageRow
{
    QString id;
    QString ueberschrift;          // "Überschrift"
    QString html;
    std::optional<int> typ;        // "seitentyp-id"; no value for pages not yet saved
    QString dateiname;             // file-name pattern as stored ("" for none)
    QString script;
    QDateTime changingdate;        // invalid when none

    // Pages of type 3 and pages without a type are never listed in menus or paging.
    bool isListed() const { return typ.has_value() && *typ != 3; }
    // The page type as a number for rendering: no value counts as 0.
    int typeNumber() const { return typ.value_or(0); }
};

// All pages of the project, read once per run, in ascending text order of their IDs (the
// order of the page tree). Answers the menu and paging questions of the layouts without
// going back to the database for every item of every page.
class PageTable
{
public:
    PageTable() = default;
    explicit PageTable(QList<PageRow> rows);
    // The lookups point into the rows: no copies.
    PageTable(const PageTable &) = delete;
    PageTable &operator=(const PageTable &) = delete;

    const QList<PageRow> &rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }
    const PageRow *byId(const QString &id) const;

    // The listed pages of the menu level below parent, in ID order: for parent "00" (and an
    // empty parent) every listed page whose ID has two characters, the home page first;
    // otherwise the listed pages whose ID is parent followed by two characters.
    const QList<const PageRow *> &menuLevel(const QString &parent) const;

    // The first listed page after / the last listed page before id in ID order (none: null).
    const PageRow *nextListed(const QString &id) const;
    const PageRow *previousListed(const QString &id) const;
    // The page with that ID when it is listed and not left out, else null.
    const PageRow *listedById(const QString &id) const;
    // Whether the run left the page out (leaveOut).
    bool isLeftOut(const QString &id) const { return m_leftOut.contains(id); }

    // Leaves these pages (refused by the run: RefusedPages) out of the menus and the paging;
    // byId() still finds them.
    void leaveOut(const QSet<QString> &ids);

private:
    void buildListing();

    QList<PageRow> m_rows;
    QHash<QString, qsizetype> m_index;
    QList<const PageRow *> m_listed;
    QHash<QString, QList<const PageRow *>> m_levels;
    QList<const PageRow *> m_none;
    QSet<QString> m_leftOut;
};
