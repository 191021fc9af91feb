#include "exportfolder.h"

#include "apppaths.h"
#include "globals.h"
#include "filebatch.h"
#include "files.h"
#include "projectdb.h"
#include "prompter.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {
QString withSlash(QString p)
{
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}


// The folder a new project names until the user sets one (the project template's row), the
// same the start wizard proposes. Missing, it is not yet made: nothing is created for it until
// the user stores it in the wizard or a run needs it (makeDefaultExportFolder).
const QString kNewProjectFolder = QStringLiteral("~/Galvora/export/");

// Whether the box names the new project's folder, as the template writes it or written out.
bool namesNewProjectFolder(const QString& boxText)
{
    const QString p = withSlash(boxText.trimmed());
    return p == kNewProjectFolder || p == withSlash(exportFolderPath(kNewProjectFolder));
}

// An empty box would name the root folder; that is never taken as the export folder.
bool folderExists(const QString& p)
{
    const QFileInfo info(p);
    return info.isAbsolute() && info.isDir() && !QDir(p).isRoot();
}

// A folder name whose bytes are not UTF-8 comes out of the file system with U+FFFD in their
// place: that text names another folder, which must never be made beside the real one.
bool namesUnreadableFolder(const QString& p) { return p.contains(QChar::ReplacementCharacter) && !folderExists(p); }

QString unreadableFolderText(const QString& p)
{
    return uiText(QStringLiteral("Der Name des Exportordners %1 enthält Zeichen, die keine gültigen UTF-8-Zeichen "
                                 "sind; das Programm kann den Ordner nicht sicher benennen. Es wird nichts angelegt "
                                 "und nicht exportiert. Bitte benennen Sie den Ordner um oder wählen Sie einen "
                                 "anderen."),
                  QStringLiteral("The name of the export folder %1 holds characters that are not valid UTF-8; the "
                                 "program cannot name the folder safely. Nothing is created and nothing is "
                                 "exported. Please rename the folder or choose another one."))
        .arg(QDir::toNativeSeparators(p));
}

} // namespace

QString exportFolderPath(const QString& boxText)
{
    const QString p = boxText.trimmed();
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/")))
        return QDir::homePath() + p.mid(1);
    // A name typed without its folder ("meine-site") lies in the home folder, where the
    // program's other folders are offered, never in the program's own data.
    if (!p.isEmpty() && QFileInfo(p).isRelative())
        return QDir::cleanPath(QDir::homePath() + u'/' + p);
    return p;
}

ExportFolderPreparation prepareExportFolder(const QString& boxText, bool create)
{
    ExportFolderPreparation r;
    QString p = withSlash(exportFolderPath(boxText.trimmed()));
    if (namesUnreadableFolder(p)) {
        r.folder = p;
        r.failure = unreadableFolderText(p);
        return r;
    }
    const bool named = QFileInfo(p).isAbsolute() && !QDir(p).isRoot();
    if (named && !folderExists(p) && !create) {
        r.folder = p;
        // The new project's folder waits to be made; any other is missing.
        r.missing = !namesNewProjectFolder(boxText);
        return r;
    }
    if (!named)
        p = AppPaths::dataFolder() + QStringLiteral("/exportpfad/");
    r.folder = p;
    if (projectReadOnly()) {
        r.failure = readOnlyRefusalText();
        return r;
    }
    if (!QDir().mkpath(p)) {
        r.failure = uiText(QStringLiteral("Der Ordner %1 kann nicht angelegt werden."),
                           QStringLiteral("The folder %1 cannot be created."))
                        .arg(p);
        return r;
    }
    FileBatch batch;
    QString error;
    if (!batch.setRoot(p, &error) || !batch.makeFolder(p + QStringLiteral("vok"), &error)) {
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
        if (!batch.addCopy(hilfe + name, p + name, &error)) {
            r.failure = p + name + QStringLiteral(": ") + error;
            return r;
        }
    }
    const QList<FileBatch::Failure> failures = batch.commit();
    if (!failures.isEmpty())
        r.failure = failures.first().path + QStringLiteral(": ") + failures.first().error;
    return r;
}

bool exportFolderMissing(const QString& boxText)
{
    const QString p = withSlash(exportFolderPath(boxText.trimmed()));
    return QFileInfo(p).isAbsolute() && !QDir(p).isRoot() && !folderExists(p) && !namesNewProjectFolder(boxText);
}

QString makeDefaultExportFolder(const QString& boxText)
{
    if (!namesNewProjectFolder(boxText) || folderExists(withSlash(exportFolderPath(boxText))))
        return QString();
    return prepareExportFolder(boxText, true).failure;
}

std::optional<ExportFolderPreparation> offerMissingExportFolder(const QString& folder)
{
    if (namesUnreadableFolder(folder)) {
        plainMessageBox(unreadableFolderText(folder), MsgBox::Exclamation);
        return std::nullopt;
    }
    const QString text = uiText(QStringLiteral("Der Exportordner %1 fehlt (vielleicht ist ein Laufwerk nicht angeschlossen, "
                                               "oder der Ordner wurde umbenannt).\n\nJa: den Ordner anlegen\nNein: einen "
                                               "anderen Ordner wählen\nAbbrechen: nichts ändern; es wird nicht exportiert, "
                                               "solange der Ordner fehlt"),
                                QStringLiteral("The export folder %1 is missing (perhaps a drive is not connected, or the "
                                               "folder was renamed).\n\nYes: create the folder\nNo: choose another "
                                               "folder\nCancel: change nothing; nothing is exported while the folder is "
                                               "missing"))
                             .arg(QDir::toNativeSeparators(folder));
    ExportFolderPreparation r;
    switch (plainMessageBox(text, MsgBox::YesNoCancel | MsgBox::Exclamation)) {
    case MsgBox::Yes:
        r = prepareExportFolder(folder, true);
        break;
    case MsgBox::No: {
        const QString chosen = cbpfad_Click(QString());
        if (chosen == QLatin1String("/"))
            return std::nullopt;
        r = prepareExportFolder(chosen);
        if (r.missing)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    return r;
}

QString tbpfadexport_LostFocus(const QString& boxText, bool* chosen)
{
    if (chosen)
        *chosen = false;
    // A view of a project prepares nothing: the folder is the one the box names, as it is.
    if (projectReadOnly()) {
        const QString folder = exportFolderPath(boxText.trimmed());
        AktExportpfad = folder.isEmpty() ? folder : withSlash(folder);
        return boxText;
    }
    ExportFolderPreparation r = prepareExportFolder(boxText);
    if (r.missing) {
        const std::optional<ExportFolderPreparation> offered = offerMissingExportFolder(r.folder);
        if (!offered) {
            AktExportpfad = r.folder;
            return r.folder;
        }
        r = *offered;
        if (chosen)
            *chosen = true;
    }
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
                                   exportFolderPath(boxText.trimmed()));
    if (text.isEmpty())
        text = boxText;
    return withSlash(text);
}

QStringList projectPictureFolders()
{
    QStringList folders;
    if (!dbProjekt().isValid())
        return folders;
    if (const QString folder = exportFolderPath(AktExportpfad); QFileInfo(folder).isAbsolute())
        folders << withSlash(folder) + QStringLiteral("vok/");
    QSqlQuery q(dbProjekt());
    if (q.exec(QStringLiteral("SELECT DISTINCT pfad FROM Dateien WHERE \"dateityp-id\" = 2"))) {
        while (q.next()) {
            const QString folder = q.value(0).toString();
            if (QFileInfo(folder).isAbsolute() && !folders.contains(withSlash(folder)))
                folders << withSlash(folder);
        }
    }
    return folders;
}
