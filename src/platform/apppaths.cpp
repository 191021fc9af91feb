/*
 * Resolves the program, configuration and data folders. Each comes from an override set through
 * the setters, or else from a default beside the executable or in the user's standard locations.
 * Every result passes through clean, so none carries a trailing slash.
 */
#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
// Empty means no override, and each getter then works out its default anew on every call.
QString g_program, g_config, g_data;

QString clean(const QString &p)
{
    QString c = QDir::cleanPath(p);
    // The size check keeps a lone root "/".
    while (c.size() > 1 && c.endsWith(u'/'))
        c.chop(1);
    return c;
}
} // namespace

namespace AppPaths {

QString programFolder()
{
    if (!g_program.isEmpty())
        return g_program;
    // An executable in /opt/x/bin gives /opt/x/share/galvora.
    return clean(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/galvora"));
}

QString configFolder()
{
    if (!g_config.isEmpty())
        return g_config;
    return clean(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QStringLiteral("/galvora"));
}

QString dataFolder()
{
    if (!g_data.isEmpty())
        return g_data;
    return clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                 + QStringLiteral("/galvora"));
}

QString iniFile() { return configFolder() + QStringLiteral("/galvora.INI"); }

void setProgramFolder(const QString &folder) { g_program = folder.isEmpty() ? QString() : clean(folder); }
void setConfigFolder(const QString &folder) { g_config = folder.isEmpty() ? QString() : clean(folder); }
void setDataFolder(const QString &folder) { g_data = folder.isEmpty() ? QString() : clean(folder); }

} // namespace AppPaths
