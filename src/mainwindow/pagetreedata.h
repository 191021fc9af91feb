#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// What the page tree reads of table Seite: the light columns of a node, in ID order.

struct TreePage
{
    QString id;           // trimmed
    QString heading;      // trimmed "Überschrift"
    int type = 1;         // "seitentyp-id"; an empty type counts as 1
    bool expanded = false;
    std::optional<int> firstChildType; // the type of the first sub-page; nullopt: no sub-pages
};

// The home page "00"; nullopt when the project has none (or the query fails, see error).
std::optional<TreePage> readTreeRoot(const QSqlDatabase &db, QString *error = nullptr);
// The direct sub-pages of parentId in ID order; for "00" the top-level pages.
QList<TreePage> readTreeChildren(const QSqlDatabase &db, const QString &parentId, QString *error = nullptr);
