/*
 * Decides the start wizard's rules without any window: the per-user setting that shows or hides it
 * at start, the support address, the export folder it proposes, and what storing does with the
 * folder the user typed. prepareFolder checks the path and asks through the prompter when the
 * folder is missing. On Yes it creates and prepares the folder. The returned FolderOutcome tells
 * the caller whether to go on and, if not, why.
 */
#include "assistent.h"

#include "globals.h"

#include "apppaths.h"
#include "exportfolder.h"
#include "ini.h"
#include "prompter.h"
#include "registry.h"

#include <QDir>
#include <QFileInfo>

namespace Assistent {

namespace {
// One settings key serves both shownAtStart and storeChoice.
const QString kKey = QStringLiteral("Assistent");
}

// Any stored value other than exactly "nein" shows the wizard, and so does a missing value, which
// defaults to "ja".
bool shownAtStart() { return Registry::getSetting(kKey, QStringLiteral("ja")).toString() != QLatin1String("nein"); }

void storeChoice(bool dontShow) { Registry::saveSetting(kKey, dontShow ? QStringLiteral("nein") : QStringLiteral("ja")); }

QString supportAddress()
{
    // The configured value counts only when it is non-empty, is neither "nio" nor "Fehler", and
    // contains "@". Otherwise the built-in address is returned.
    const QString configured = ReadINI(QStringLiteral("Support"), QStringLiteral("Mail"), AppPaths::iniFile()).trimmed();
    if (!configured.isEmpty() && configured != QLatin1String("nio") && configured != QLatin1String("Fehler")
        && configured.contains(u'@'))
        return configured;
    return QStringLiteral("support@galvora.example");
}

QString withSlash(const QString &folder)
{
    // An empty text stays empty, so it never turns into "/", the root folder.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString proposedFolder(const QString &mainWindowFolder)
{
    // The project's own folder, also while it is missing (the question on "Speichern und
    // Schließen" then offers to create it); without one, a folder in the home folder.
    const QString folder = withSlash(exportFolderPath(mainWindowFolder));
    // A root folder is never proposed. For example, a main-window folder of "C:/" falls back to
    // the default in the home folder.
    if (!folder.isEmpty() && !QDir(folder).isRoot())
        return folder;
    return QDir::homePath() + QStringLiteral("/Galvora/export/");
}

FolderOutcome prepareFolder(const QString &boxText)
{
    FolderOutcome out;
    out.folder = withSlash(exportFolderPath(boxText));
    // From here on only an absolute path is accepted; an empty or relative result is refused with
    // a message.
    if (out.folder.isEmpty() || !QFileInfo(out.folder).isAbsolute()) {
        out.problem = inLanguage(AktSprache, QStringLiteral("Bitte geben Sie den vollständigen Pfad des lokalen Exportverzeichnisses an."),
                                 QStringLiteral("Please give the full path of the local export folder."));
        return out;
    }
    // An existing folder is used as it is, without the preparation below.
    if (QFileInfo(out.folder).isDir()) {
        out.proceed = true;
        return out;
    }
    MessageBoxRequest ask;
    ask.text = inLanguage(AktSprache, QStringLiteral("Das angegebene Exportverzeichnis %1 existiert nicht. Soll es angelegt werden?"),
                          QStringLiteral("The export folder %1 does not exist. Shall it be created?"))
                   .arg(out.folder);
    ask.style = MsgBox::YesNoCancel | MsgBox::Question;
    switch (prompter().messageBox(ask)) {
    // No goes on with the missing folder left uncreated; only Yes falls through to create it.
    case MsgBox::No:
        out.proceed = true;
        return out;
    case MsgBox::Yes:
        break;
    default:
        return out; // Cancel, or no box could be shown
    }
    // mkpath also creates missing parent folders.
    if (!QDir().mkpath(out.folder)) {
        out.problem = inLanguage(AktSprache, QStringLiteral("Das Exportverzeichnis %1 konnte nicht angelegt werden."),
                                 QStringLiteral("The export folder %1 could not be created."))
                          .arg(out.folder);
        return out;
    }
    // The new folder is prepared for the export. On failure the reason is appended to the message
    // and proceed stays false, even though the folder now exists.
    const ExportFolderPreparation prepared = prepareExportFolder(out.folder);
    if (!prepared.failure.isEmpty()) {
        out.problem = inLanguage(AktSprache, QStringLiteral("Das Exportverzeichnis %1 konnte nicht vollständig vorbereitet werden: "),
                                 QStringLiteral("The export folder %1 could not be prepared completely: "))
                          .arg(out.folder)
                      + prepared.failure;
        return out;
    }
    out.proceed = true;
    return out;
}

} // namespace Assistent
