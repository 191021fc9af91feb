#include "exportfolder.h"

#include "apppaths.h"
#include "globals.h"
#include "files.h"
#include "projectdb.h"
#include "prompter.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString withSlash(QString p)
{
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

QString expandHome(const QString& p)
{
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/")))
        return QDir::homePath() + p.mid(1);
    return p;
}

// An empty box would name the root folder; that is never taken as the export folder.
bool folderExists(const QString& p)
{
    const QFileInfo info(p);
    return info.isAbsolute() && info.isDir() && !QDir(p).isRoot();
}

} // namespace

ExportFolderPreparation prepareExportFolder(const QString& boxText)
{
    ExportFolderPreparation r;
    QString p = withSlash(expandHome(boxText.trimmed()));
    if (!folderExists(p))
        p = AppPaths::dataFolder() + QStringLiteral("/exportpfad/");
    r.folder = p;
    if (!QDir().mkpath(p)) {
        r.failure = uiText(QStringLiteral("Der Ordner %1 kann nicht angelegt werden."),
                           QStringLiteral("The folder %1 cannot be created."))
                        .arg(p);
        return r;
    }
    if (!QDir().mkpath(p + QStringLiteral("vok"))) {
        r.failure = uiText(QStringLiteral("Der Ordner %1 kann nicht angelegt werden."),
                           QStringLiteral("The folder %1 cannot be created."))
                        .arg(p + QStringLiteral("vok/"));
        return r;
    }
    const QString hilfe = AppPaths::programFolder() + QStringLiteral("/hilfe/");
    for (const char* file : { "gvrnav.js", "vok/gvrbanner.gif" }) {
        const QString name = QString::fromLatin1(file);
        if (QFileInfo::exists(p + name) || !FileExists(hilfe + name))
            continue;
        QString error;
        if (!copyFileSafely(hilfe + name, p + name, &error)) {
            r.failure = p + name + QStringLiteral(": ") + error;
            return r;
        }
    }
    return r;
}

QString tbpfadexport_LostFocus(const QString& boxText)
{
    const ExportFolderPreparation r = prepareExportFolder(boxText);
    AktExportpfad = r.folder;
    if (!r.failure.isEmpty())
        plainMessageBox(uiText(QStringLiteral("Der Exportpfad %1 konnte nicht vollständig vorbereitet werden:\n%2"),
                               QStringLiteral("The export folder %1 could not be fully prepared:\n%2"))
                            .arg(r.folder, r.failure),
            MsgBox::Exclamation);
    return r.folder;
}

void tbpfadexport_Change(const QString& boxText)
{
    AktExportpfad = boxText.trimmed();
}

QString cbpfad_Click(const QString& boxText)
{
    QString text = BrowseForFolder(inLanguage(AktSprache, QStringLiteral("Wählen Sie ein Export-Verzeichnis aus ..."),
                                              QStringLiteral("Choose an export folder ...")),
                                   expandHome(boxText.trimmed()));
    if (text.isEmpty())
        text = boxText;
    return withSlash(text);
}
