/*
 * Answers subtree questions with one SQL query on table Seite each. A row is matched by comparing
 * substr(id, 1, length of the page ID) with the page ID. None of the functions reports an error;
 * each returns a sentinel value on an invalid database or a failed query.
 */
#include "neuemodule.h"

#include "projectdb.h"

#include <QSqlQuery>

QString CheckChildren(const QString& id)
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid())
        return QString();
    QSqlQuery q(db);
    // The condition length(id) > ? leaves out the page itself, and ORDER BY id LIMIT 1 takes the
    // first sub-page. For "01" with rows "0103" and "0102", the type of "0102" is returned.
    q.prepare(
        QStringLiteral("SELECT \"seitentyp-id\" FROM Seite WHERE substr(id, 1, ?) = ? AND length(id) > ? "
                       "ORDER BY id LIMIT 1"));
    q.addBindValue(int(id.size()));
    q.addBindValue(sqlText(id));
    q.addBindValue(int(id.size()));
    if (!q.exec())
        return QString();
    if (!q.next())
        return QStringLiteral("^None");
    return q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
}

int ChildrenCount(const QString& id, bool directOnly)
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid())
        return -1;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM Seite WHERE substr(id, 1, ?) = ?")
        + (directOnly ? QStringLiteral(" AND length(id) = ?") : QString()));
    q.addBindValue(int(id.size()));
    q.addBindValue(sqlText(id));
    // For id "01", only IDs of length 4 such as "0103" are counted, so grandchildren like "010301"
    // are left out.
    if (directOnly)
        q.addBindValue(int(id.size() + 2));
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

int ChildrenLen(const QString& id)
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid())
        return -1;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT max(length(id)) FROM Seite WHERE substr(id, 1, ?) = ?"));
    q.addBindValue(int(id.size()));
    q.addBindValue(sqlText(id));
    if (!q.exec() || !q.next())
        return -1;
    // max() over no rows is NULL, which gives 0. An existing page matches itself, so its own
    // length is the lower bound.
    return q.value(0).isNull() ? 0 : q.value(0).toInt();
}
