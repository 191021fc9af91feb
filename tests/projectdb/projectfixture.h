#pragma once

// Projects for tests: copies of the built template in a temporary folder, filled with pages.

#include "apppaths.h"
#include "messages.h"
#include "projectdb.h"

#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>

// The template as the build made it.
inline QString builtTemplate()
{
    return AppPaths::programFolder() + QStringLiteral("/gvrleer.db");
}

// Opens the language database of this build's program folder. Call it once a TestEnvironment
// exists: its fresh INI file names no other database, and the INI the opening writes stays in
// the temporary folder instead of the user's configuration.
inline bool openOwnLanguageDb()
{
    CloseLanguageDb();
    return OpenLanguageDb() && dbLanguagePfad() == AppPaths::programFolder() + QStringLiteral("/language.db");
}

// Copies the template to path; false when that failed.
inline bool copyTemplate(const QString& path)
{
    QFile::remove(path);
    return QFile::copy(builtTemplate(), path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

inline bool execOn(QSqlDatabase db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Replaces the pages of the open project: ID -> heading (type 1, small HTML).
inline bool setPages(const QMap<QString, QString>& pages)
{
    QSqlDatabase db = dbProjekt();
    if (!execOn(db, QStringLiteral("DELETE FROM Seite")))
        return false;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        if (!execOn(db,
                QStringLiteral(
                    "INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\") VALUES (?, ?, ?, 1)"),
                { it.key(), it.value(), QStringLiteral("<p>") + it.value() + QStringLiteral("</p>") }))
            return false;
    return true;
}

// ID -> heading of every page of the open project.
inline QMap<QString, QString> pageMap()
{
    QMap<QString, QString> out;
    QSqlQuery q(dbProjekt());
    if (!q.exec(QStringLiteral("SELECT id, \"Überschrift\" FROM Seite")))
        return out;
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toString());
    return out;
}

// Pages given as "id=heading" pairs, for compact test tables.
inline QMap<QString, QString> pagesOf(const QStringList& pairs)
{
    QMap<QString, QString> out;
    for (const QString& p : pairs) {
        const qsizetype eq = p.indexOf(u'=');
        if (eq < 0)
            out.insert(p, QStringLiteral("S") + p);
        else
            out.insert(p.left(eq), p.mid(eq + 1));
    }
    return out;
}

#include "projecthost.h"

#include <QStringList>

// A main window stand-in that records what the project logic asked of it.
class RecordingHost final : public ProjectHost {
public:
    RecordingHost() { setProjectHost(this); }
    ~RecordingHost() override { setProjectHost(nullptr); }

    QStringList calls;
    QString key; // AktSeitenKey
    QStringList treeNodes; // keys the tree has
    bool changed = false; // SeiteGeaendert
    bool failSettingsFor = false;
    QString failSettingsPath; // einstellungenladen fails while this project is open
    QString wizardFolder;

    bool einstellungenladen(QString* error) override
    {
        calls << QStringLiteral("einstellungenladen:") + dbProjektPfad();
        if (!failSettingsPath.isEmpty() && dbProjektPfad() == failSettingsPath) {
            *error = QStringLiteral("Einstellungen nicht lesbar");
            return false;
        }
        return true;
    }
    QString versionAtTree; // dbVersion when the tree was rebuilt
    void ZeigeStruktur() override
    {
        calls << QStringLiteral("ZeigeStruktur");
        versionAtTree = readSetting(QStringLiteral("dbVersion")).value_or(QString());
    }
    void loadCurrentPage() override { calls << QStringLiteral("loadCurrentPage"); }
    void setSeiteGeaendert(bool c) override { changed = c; }
    QString aktSeitenKey() const override { return key; }
    void setAktSeitenKey(const QString& k) override { key = k; }
    bool selectTreeNode(const QString& k) override
    {
        calls << QStringLiteral("select:") + k;
        return treeNodes.contains(k);
    }
    void serveEventsOnce() override { calls << QStringLiteral("events"); }
    void showStartWizard(const QString& folder) override
    {
        calls << QStringLiteral("wizard");
        wizardFolder = folder;
    }
    void setMoveBusy(bool busy) override
    {
        calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    void restoreDropHighlight() override { calls << QStringLiteral("restoreDropHighlight"); }
};
