/*
 * Resolves a window's help page from a fixed table, falling back to the area page in HilfeSeite
 * and then to index.htm. It picks the German or English help folder under the program folder by
 * AktSprache. ShowHelp opens the resolved file through the shell, or shows message 45 when neither
 * the page nor index.htm exists. WaitSeconds waits while the event loop keeps serving events.
 */
#include "help.h"

#include "apppaths.h"
#include "clock.h"
#include "files.h"
#include "globals.h"
#include "messages.h"
#include "shell.h"

#include <QHash>

QString windowHelpPage(const QString &windowName)
{
    // Built once on the first call; names compare with exact case, so "frmhtmlexport" falls
    // through to index.htm.
    static const QHash<QString, QString> pages{
        {QStringLiteral("FrmFileScan"), QStringLiteral("bildereinfuegen.htm")},
        {QStringLiteral("formobjektanzeigen"), QStringLiteral("bildereinfuegen.htm")},
        {QStringLiteral("frmBildkonvertierer"), QStringLiteral("bildereinfuegen.htm")},
        {QStringLiteral("frmHTMLExport"), QStringLiteral("seitenveroeffentlichen.htm")},
        {QStringLiteral("frmimode"), QStringLiteral("imode.htm")},
        {QStringLiteral("frmgvrshop"), QStringLiteral("sonstiges.htm")},
        {QStringLiteral("FrmAssistent"), QStringLiteral("kurzanleitung.htm")},
        {QStringLiteral("InsertTableDlg"), QStringLiteral("htmleditor.htm")},
        {QStringLiteral("InsertHTMLDlg"), QStringLiteral("htmleditor.htm")},
        {QStringLiteral("FormSuchenErsetzen"), QStringLiteral("htmleditor.htm")},
        {QStringLiteral("FrmTabelleneigenschaften"), QStringLiteral("htmleditor.htm")},
        {QStringLiteral("frmMove1"), QStringLiteral("baumbereich.htm")},
    };
    return pages.value(windowName, QStringLiteral("index.htm"));
}

QString helpPagePath(const QString &windowName)
{
    // An explicit window name wins over HilfeSeite; with both empty the page is index.htm.
    const QString page = !windowName.isEmpty() ? windowHelpPage(windowName)
                         : HilfeSeite.isEmpty() ? QStringLiteral("index.htm")
                                                : HilfeSeite;
    const QString folder = AktSprache.trimmed().toUpper() == QLatin1String("ENG") ? QStringLiteral("/help/")
                                                                                   : QStringLiteral("/hilfe/");
    const QString base = AppPaths::programFolder() + folder;
    // The page name comes from the program itself, but a name with a folder part never leaves the help folder.
    if (!page.contains(u'/') && FileExists(base + page))
        return base + page;
    // A page that is missing or holds a "/" falls back to index.htm in the same language folder.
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
    // Zero or negative waits return at once; 1.5 seconds becomes 1500 ms, and fractions below a
    // millisecond are cut off.
    if (seconds > 0)
        appClock().waitServingEvents(static_cast<qint64>(seconds * 1000));
}
