#pragma once

// Page IDs: two digits per tree level ("00" the home page, "01".."99" the top level, the
// children of P are P + "01".."99", at most four levels = 8 characters). The structure of
// the site lies in the IDs alone, so every change of IDs is planned in memory first,
// checked, and then carried out by row in one transaction and checked again before commit.

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace PageIds {
constexpr int MaxLength = 8; // four levels below the home page
constexpr int MaxChildren = 99;

// P(X): the ID without its last two characters ("" for a top-level ID and for "00").
QString parentPart(const QString& id);
// The tree parent: parentPart, or "00" for a top-level ID; "" for "00" itself.
QString treeParent(const QString& id);
// pos(X): the number in the last two characters; -1 when they are not two digits.
int position(const QString& id);
// two(k): k with at least two digits ("07").
QString two(int k);
// "00", or one to four groups of two digits none of which is "00".
bool isWellFormed(const QString& id);
}

// A row of table Seite by its SQLite rowid, which stays with the row while its ID changes.
struct PageIdRow {
    qint64 rowid = -1;
    QString id;
};

// Every row's rowid and ID, in ID order. Empty with *error set when reading failed.
QList<PageIdRow> readPageIdRows(QSqlDatabase db, QString* error = nullptr);

// A change of IDs: rows to delete and rows to rename (only rows whose ID changes).
struct IdPlan {
    enum Problem { NoProblem, Limit, Damaged };
    QList<qint64> deleted;
    QHash<qint64, QString> renamed; // rowid -> new ID
    Problem problem = NoProblem;
    QString problemText; // why the plan cannot be carried out
    qint64 sourceRow = -1; // moves: the moved page's row (-1: no such page)
    QString sourceNewId; // moves: its ID afterwards
};

// The move of page s, with its subtree, directly behind the place t on t's level (t may be
// a position 00, "before the first child", or "00" for the first top-level place): the later
// siblings of s move up one place to close its gap, the pages behind t (as t reads after
// that) move down one place to make room, each with its subtree, and s takes the place
// behind t. problem is Limit when an ID would get a position above 99 or more than four
// levels, Damaged when s occurs more than once, is not a movable page, or t lies inside s's
// subtree.
IdPlan planMove(const QList<PageIdRow>& rows, const QString& s, const QString& t);

// Deleting page id with its subtree; its later siblings move up one place each with their
// subtrees.
IdPlan planDelete(const QList<PageIdRow>& rows, const QString& id);

// The faults of the subtree below parent ("" or "00": the whole tree below the home page):
// IDs not well formed, IDs that occur twice, pages without their parent, and gaps in the
// numbering of any parent's children. Empty when there are none.
QStringList idDefects(const QList<PageIdRow>& rows, const QString& parent);

// A level the check after a change looks at: the subtree below the page in parentRow
// (found again by its row after the change), or below the top when parentRow is -1.
struct IdScope {
    qint64 parentRow = -1;
    QString parentId; // its ID before the change ("" for the top)
};

// Carries out a plan inside the caller's open transaction, then reads the IDs back and
// checks that they are exactly as planned, that no marked ID ("M...") is left, and that
// each scope that had no faults before has none afterwards. False with *error otherwise;
// the caller then rolls back.
bool applyIdPlan(QSqlDatabase db, const QList<PageIdRow>& before, const IdPlan& plan,
    const QList<IdScope>& scopes, QString* error);

// The row of the page with this ID (-1 when none); for "" or "00" the top, -1.
IdScope scopeOf(const QList<PageIdRow>& rows, const QString& parentId);
