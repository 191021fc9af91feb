#pragma once

// The export folder: the folder named in the settings ("Exportpfad"), with the page files at
// its top, the pictures in "vok/" and the i-mode site in "imode/". Its path, ending in "/",
// is AktExportpfad (projectdb.h).

#include <QString>
#include <QStringList>

#include <optional>

struct ExportFolderPreparation {
    QString folder; // the folder to use, ending in "/" (the box's new text)
    QString failure; // "" when every step succeeded; else what failed (later steps skipped)
    bool missing = false; // the named folder does not exist: nothing was made, folder names it
};

// The folder the box text names: a leading "~" and a relative name stand for the home folder
// and a folder in it; an empty text stays empty.
QString exportFolderPath(const QString& boxText);

// The work of tbpfadexport_LostFocus, without reporting: the box text (exportFolderPath) with
// "/" appended. The root folder that an empty box would name is replaced by the folder
// "exportpfad" in the program's data folder, which is created when missing. The folder a new
// project names ("~/Galvora/export/", also written out) is taken as it is while it does not exist
// and nothing is made for it (makeDefaultExportFolder makes it when a run needs it). Any other
// named folder that does not exist (an unplugged disk, a renamed folder) is missing: nothing is
// made, unless create asks for the folder to be made. Then
// "vok/" is created when missing, and "gvrnav.js" and "vok/gvrbanner.gif" are copied from the
// program folder's "hilfe" when they are missing in the export folder and present there
// (through the open folder, never through a link at "vok"). Existing files are never
// overwritten.
ExportFolderPreparation prepareExportFolder(const QString& boxText, bool create = false);

// Whether boxText names a folder (an absolute path, not the root) that does not exist; the new
// project's folder is not missing, it is made when needed.
bool exportFolderMissing(const QString& boxText);

// Makes and prepares the new project's folder ("~/Galvora/export/") when boxText names it and it
// does not exist yet, as a run that writes into it needs it. "" when that went well or boxText
// names another folder; else what failed.
QString makeDefaultExportFolder(const QString& boxText);

// Says that the export folder folder is missing and offers to create it (Yes) or to choose
// another (No); Cancel, or a box that cannot be shown, leaves it. The prepared folder the user
// chose; std::nullopt when the folder stays missing.
std::optional<ExportFolderPreparation> offerMissingExportFolder(const QString& folder);

// tbpfadexport_LostFocus: prepares the folder, sets AktExportpfad and returns the text the
// box takes. A missing folder is offered (offerMissingExportFolder); when the user leaves it
// missing, the box keeps it. A failure is shown in a box ("Der Exportpfad ... konnte nicht
// vollständig vorbereitet werden") and goes no further. *chosen tells whether the user chose
// a folder in the offer. In a view of the project (projectReadOnly) nothing is prepared or offered.
QString tbpfadexport_LostFocus(const QString& boxText, bool* chosen = nullptr);

// tbpfadexport_Change: AktExportpfad follows the box's trimmed text.
void tbpfadexport_Change(const QString& boxText);

// cbpfad_Click: the folder dialog "Wählen Sie ein Export-Verzeichnis aus ..."; returns the
// box's new text: the chosen folder ending in "/", or the old text when cancelled.
QString cbpfad_Click(const QString& boxText);

// The folders of the project's pictures, each absolute and ending in "/": the current export
// folder's "vok/" (AktExportpfad) and the picture folders its file register lists (rows of kind
// 2, also of earlier export folders). Empty without an open project.
QStringList projectPictureFolders();
