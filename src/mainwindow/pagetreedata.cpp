/*
 * Reads the page tree's nodes from table Seite through Qt SQL: the home page "00" and the direct
 * sub-pages of a page, found by ID prefix and length, with each level adding two characters.
 * pageOf turns a row into a TreePage, with typeOf and truth normalizing the type and expanded
 * columns. readTreeChildren then runs one firstChildType query per child, so the tree can show
 * whether and what kind of sub-pages a node has. A failing query writes its message into the
 * optional error string and yields nullopt or an empty list.
 */
#include "pagetreedata.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Keeps the type in 1..4: null, non-numeric or out-of-range values such as 0, 7 or "x" all give 1.
int typeOf(const QVariant &v)
{
    bool ok = false;
    const int t = v.toInt(&ok);
    return v.isNull() || !ok || t < 1 || t > 4 ? 1 : t;
}

// Accepts the flag as text or number: "TRUE" or " 1 " give true; null, "", "0" and words other
// than "true" give false, since toInt of a non-number is 0.
bool truth(const QVariant &v)
{
    if (v.isNull())
        return false;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return t.toInt() != 0;
}

// The type of the first sub-page of id, nullopt when it has none.
std::optional<int> firstChildType(const QSqlDatabase &db, const QString &id, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Matches every longer ID that starts with id, not only direct children; ordering by trimmed
    // ID picks the first in ID order, e.g. for "01" the row "0101" comes before "0102" and
    // "010101".
    q.prepare(QStringLiteral("SELECT \"seitentyp-id\" FROM Seite WHERE length(trim(id)) > ? "
                             "AND substr(trim(id), 1, ?) = ? ORDER BY trim(id) LIMIT 1"));
    // Bind values fill the placeholders in order: minimum length, prefix length, prefix.
    q.addBindValue(id.size());
    q.addBindValue(id.size());
    q.addBindValue(id);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return typeOf(q.value(0));
}

TreePage pageOf(const QSqlQuery &q)
{
    TreePage p;
    p.id = q.value(0).toString().trimmed();
    p.heading = q.value(1).toString().trimmed();
    p.type = typeOf(q.value(2));
    p.expanded = truth(q.value(3));
    return p;
}

// The column order must match the indexes 0..3 that pageOf reads; the trailing space lets a WHERE
// clause be appended directly.
const QString kColumns = QStringLiteral("SELECT trim(id), \"Überschrift\", \"seitentyp-id\", expanded FROM Seite ");

} // namespace

std::optional<TreePage> readTreeRoot(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(kColumns + QStringLiteral("WHERE trim(id) = '00' LIMIT 1"));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    TreePage root = pageOf(q);
    root.firstChildType = std::nullopt; // the top-level pages always stand under the root
    return root;
}

QList<TreePage> readTreeChildren(const QSqlDatabase &db, const QString &parentId, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The root's own ID has two characters, so the prefix rule would look for four-character IDs
    // under "00"; the top level is instead every other two-character ID.
    const bool top = parentId == QLatin1String("00");
    if (top) {
        q.prepare(kColumns + QStringLiteral("WHERE length(trim(id)) = 2 AND trim(id) <> '00' ORDER BY trim(id)"));
    } else {
        q.prepare(kColumns + QStringLiteral("WHERE length(trim(id)) = ? AND substr(trim(id), 1, ?) = ? ORDER BY trim(id)"));
        // For parent "01" this selects IDs of length 4 beginning with "01", e.g. "0101" but not
        // "010101".
        q.addBindValue(parentId.size() + 2);
        q.addBindValue(parentId.size());
        q.addBindValue(parentId);
    }
    QList<TreePage> pages;
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return pages;
    }
    while (q.next())
        pages << pageOf(q);
    // Releases the result set before the per-child queries run on the same connection.
    q.finish();
    for (TreePage &p : pages)
        p.firstChildType = firstChildType(db, p.id, error);
    return pages;
}
