#pragma once

// A project for the main window's tests, made from the built template with the pages given.

#include "apppaths.h"
#include "projectdb.h"

#include <QFile>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace {

struct Page
{
    QString id;
    QString heading;
    bool expanded = false;
};

inline bool exec(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(dbProjekt());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        qWarning("%s", qPrintable(sql));
        return false;
    }
    return true;
}

inline QVariant value(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(dbProjekt());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

inline QString pageHtml(const QString &id)
{
    return value(QStringLiteral("SELECT html FROM Seite WHERE id = ?"), {id}).toString();
}

inline QString pageHeading(const QString &id)
{
    return value(QStringLiteral("SELECT \"Überschrift\" FROM Seite WHERE id = ?"), {id}).toString();
}

// A project made from the built template, with the pages given (the home page included).
inline QString makeProject(const QString &path, const QList<Page> &pages)
{
    QFile::remove(path);
    if (!QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!openProjectDb(path))
        return QString();
    exec(QStringLiteral("DELETE FROM Seite"));
    for (const Page &p : pages)
        exec(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname, expanded) "
                            "VALUES (?, ?, ?, 1, '*.htm', ?)"),
             {p.id, p.heading,
              QStringLiteral("<h3 id=\"ueberschrift\">") + p.heading + QStringLiteral("</h3><p>Text ") + p.id
                  + QStringLiteral("</p>"),
              p.expanded ? 1 : 0});
    exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('LastActivePage', '00')"));
    return path;
}

} // namespace
