/*
 * Small project steps for the main window: opening a project database, reading and writing the
 * LastActivePage setting, preparing an export folder with its two helper files, and creating a new
 * project by copying the template database from the program folder. Errors come back as German
 * message text, or through the optional error string.
 */
#include "projectglue.h"

#include "apppaths.h"
#include "files.h"
#include "projectdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ProjectGlue {

bool openProjectFile(const QString &path, QString *error)
{
    ProjectOpenError e;
    if (openProjectDb(path, &e))
        return true;
    if (error)
        *error = e.text;
    return false;
}

QString lastActivePageId()
{
    // A missing row is created with "00", so later calls to writeLastActivePage have a row to
    // update.
    const std::optional<QString> stored = readSetting(QStringLiteral("LastActivePage"));
    if (!stored) {
        writeSetting(QStringLiteral("LastActivePage"), QStringLiteral("00"));
        return QStringLiteral("00");
    }
    return stored->trimmed();
}

void writeLastActivePage(const QString &aktSeitenKey)
{
    if (!readSetting(QStringLiteral("LastActivePage")))
        return;
    // The key carries a leading character that is dropped, e.g. "@0102" stores "0102".
    writeSetting(QStringLiteral("LastActivePage"), aktSeitenKey.isEmpty() ? QStringLiteral("00") : aktSeitenKey.mid(1));
}

QString prepareExportFolder(const QString &boxText)
{
    QString p = boxText.trimmed();
    // "~/web" becomes the home folder followed by "/web".
    if (p.startsWith(QLatin1String("~/")))
        p = QDir::homePath() + p.mid(1);
    if (!p.endsWith(u'/'))
        p += u'/';
    if (!QFileInfo(p).isDir()) {
        const QString fallback = AppPaths::dataFolder() + QStringLiteral("/exportpfad/");
        // A relative path, or one that cannot be created, falls back to the data folder's
        // exportpfad.
        if (!QFileInfo(p).isAbsolute() || !QDir().mkpath(p))
            p = fallback;
    }
    QDir().mkpath(p);
    QDir().mkpath(p + QStringLiteral("vok"));
    const QString help = AppPaths::programFolder() + QStringLiteral("/hilfe/");
    // Each helper file is copied only when the export folder lacks it and the help folder has it;
    // copies already present are left as they are.
    if (!FileExists(p + QStringLiteral("gvrnav.js")) && FileExists(help + QStringLiteral("gvrnav.js")))
        QFile::copy(help + QStringLiteral("gvrnav.js"), p + QStringLiteral("gvrnav.js"));
    if (!FileExists(p + QStringLiteral("vok/gvrbanner.gif")) && FileExists(help + QStringLiteral("vok/gvrbanner.gif")))
        QFile::copy(help + QStringLiteral("vok/gvrbanner.gif"), p + QStringLiteral("vok/gvrbanner.gif"));
    return p;
}

QString newProjectFromTemplate(const QString &path)
{
    const QString source = AppPaths::programFolder() + QStringLiteral("/gvrleer.db");
    if (!QFileInfo::exists(source))
        return QStringLiteral("Die Vorlage gvrleer.db fehlt im Programmordner.");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so an existing file at path also gives this message.
    if (!QFile::copy(source, path))
        return QStringLiteral("Die Datei %1 konnte nicht angelegt werden.").arg(path);
    // Sets the permissions explicitly so the new project is writable by its owner whatever the
    // template's permissions are.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return QString();
}

}
