/*
 * Finds the system-information program to start. The INI value is tried first, then each known
 * program name in order. Each one is resolved against a search path in the form of PATH, and only
 * an existing, executable file counts.
 */
#include "sysinfo.h"

#include "apppaths.h"
#include "ini.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace SysInfo {

namespace {

bool isProgram(const QString &path)
{
    const QFileInfo f(path);
    return f.isFile() && f.isExecutable();
}

// A name (no "/") looked up in the folders of searchPath; a path taken as it is.
QString resolve(const QString &program, const QString &searchPath)
{
    // A value that contains a slash must be an absolute path: "bin/tool" gives "", while
    // "/usr/bin/tool" is returned as it is when it is executable.
    if (program.contains(u'/'))
        return QFileInfo(program).isAbsolute() && isProgram(program) ? program : QString();
    // Empty entries, from "::" or a trailing separator, are skipped. The first folder that holds
    // an executable file of that name wins.
    const QStringList folders = searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isAbsolute())
            continue; // a relative entry would depend on the current folder
        const QString candidate = QDir(folder).filePath(program);
        if (isProgram(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

QStringList knownPrograms()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("gnome-system-monitor"),
            QStringLiteral("plasma-systemmonitor"), QStringLiteral("ksysguard"), QStringLiteral("xfce4-taskmanager"),
            QStringLiteral("lxtask")};
}

QString findProgram(const QString &configured, const QString &searchPath)
{
    const QString named = configured.trimmed();
    if (!named.isEmpty()) {
        if (const QString found = resolve(named, searchPath); !found.isEmpty())
            return found;
    }
    // A configured program that cannot be found does not end the search; the known programs are
    // tried after it.
    for (const QString &known : knownPrograms())
        if (const QString found = resolve(known, searchPath); !found.isEmpty())
            return found;
    return QString();
}

QString findProgram()
{
    QString configured = ReadINI(QStringLiteral("SysInfo"), QStringLiteral("Program"), AppPaths::iniFile());
    // These two values count as no setting, so the search goes straight to the known programs.
    if (configured == QLatin1String("nio") || configured == QLatin1String("Fehler"))
        configured.clear();
    return findProgram(configured, qEnvironmentVariable("PATH"));
}

} // namespace SysInfo
