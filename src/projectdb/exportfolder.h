#pragma once

// The export folder: the folder named in the settings ("Exportpfad"), with the page files at
// its top, the pictures in "vok/" and the i-mode site in "imode/". Its path, ending in "/",
// is AktExportpfad (projectdb.h).

#include <QString>

struct ExportFolderPreparation {
    QString folder; // the folder to use, ending in "/" (the box's new text)
    QString failure; // "" when every step succeeded; else what failed (later steps skipped)
};

// The work of tbpfadexport_LostFocus, without reporting: the box text with "/" appended; a
// leading "~" stands for the home folder. A folder that does not exist (or a relative path,
// or the root folder that an empty box would name) is replaced by the folder "exportpfad" in the program's
// data folder, which is created when missing. Then "vok/" is created when missing, and "gvrnav.js" and
// "vok/gvrbanner.gif" are copied from the program folder's "hilfe" when they are missing in the export folder
// and present there. Existing files are never overwritten.
ExportFolderPreparation prepareExportFolder(const QString& boxText);

// tbpfadexport_LostFocus: prepares the folder, sets AktExportpfad and returns the text the
// box takes. A failure is shown in a box ("Der Exportpfad ... konnte nicht vollständig
// vorbereitet werden") and goes no further.
QString tbpfadexport_LostFocus(const QString& boxText);

// tbpfadexport_Change: AktExportpfad follows the box's trimmed text.
void tbpfadexport_Change(const QString& boxText);

// cbpfad_Click: the folder dialog "Wählen Sie ein Export-Verzeichnis aus ..."; returns the
// box's new text: the chosen folder ending in "/", or the old text when cancelled.
QString cbpfad_Click(const QString& boxText);
