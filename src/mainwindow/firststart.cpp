/*
 * Returns the first-start project in the data folder. When it is missing, the file is copied from
 * the program folder's template and made writable for its owner, then writeNewProjectTexts runs on
 * it. Any failure is reported through *problem, when given, and gives an empty path.
 */
#include "firststart.h"

#include "apppaths.h"
#include "projectopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString firstStartProject(QString *problem)
{
    const QString path = AppPaths::dataFolder() + QStringLiteral("/gvrneu.db");
    if (QFileInfo::exists(path))
        return path;
    const QString source = AppPaths::programFolder() + QStringLiteral("/gvrleer.db");
    auto fail = [&](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    if (!QFileInfo::exists(source))
        return fail(QStringLiteral("Die Vorlage gvrleer.db fehlt im Programmordner."));
    // mkpath also creates missing parent folders; copy does not overwrite, which the existence
    // check above rules out.
    if (!QDir().mkpath(AppPaths::dataFolder()) || !QFile::copy(source, path))
        return fail(QStringLiteral("Die Datei %1 konnte nicht angelegt werden.").arg(path));
    // The installed template may be read-only; the project must not be.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    writeNewProjectTexts(path);
    return path;
}
