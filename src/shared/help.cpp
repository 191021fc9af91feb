#include "help.h"

#include "apppaths.h"
#include "clock.h"
#include "files.h"
#include "globals.h"
#include "messages.h"
#include "shell.h"

QString helpPagePath(const QString &windowName)
{
    QString page = (!windowName.isEmpty() || HilfeSeite.isEmpty()) ? QStringLiteral("index.htm") : HilfeSeite;
    if (windowName == QLatin1String("FrmFileScan"))
        page = QStringLiteral("bildereinfuegen.htm");
    const QString folder = AktSprache.trimmed().toUpper() == QLatin1String("ENG") ? QStringLiteral("/help/")
                                                                                   : QStringLiteral("/hilfe/");
    const QString base = AppPaths::programFolder() + folder;
    // The page name comes from the program itself, but a name with a folder part never leaves the help folder.
    if (!page.contains(u'/') && FileExists(base + page))
        return base + page;
    if (FileExists(base + QStringLiteral("index.htm")))
        return base + QStringLiteral("index.htm");
    return QString();
}

void ShowHelp(const QString &windowName)
{
    const QString path = helpPagePath(windowName);
    if (path.isEmpty()) {
        GetMsg(45, AktSprache.trimmed());
        return;
    }
    shell().open(path);
}

void WaitSeconds(double seconds)
{
    if (seconds > 0)
        appClock().waitServingEvents(static_cast<qint64>(seconds * 1000));
}
