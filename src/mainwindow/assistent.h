#pragma once

#include <QString>

// The rules of the start wizard that need no window: whether it greets at start, the folder
// it proposes, and the preparation of the export folder when the user stores.
namespace Assistent {

// The per-user value "Assistent": "nein" (exactly) keeps the wizard away at start.
bool shownAtStart();
// Stores the check box "Assistent nicht mehr anzeigen": ticked stores "nein", else "ja".
void storeChoice(bool dontShow);

// The support mail address: key "Mail" of section "Support" of the INI file, else the
// program's own.
QString supportAddress();

// The folder ending in "/"; an empty text stays empty (it never names the root folder).
QString withSlash(const QString &folder);
// The export folder the wizard proposes: the main window's folder (exportFolderPath), also a
// missing one, so that "Speichern und Schließen" offers to create it; without one, "Galvora/export/"
// in the home folder. Never a folder of the program's own data.
QString proposedFolder(const QString &mainWindowFolder);

// What "Speichern und Schließen" does with the export folder.
struct FolderOutcome
{
    bool proceed = false; // go on storing with folder
    QString folder;       // the folder, ending in "/"
    QString problem;      // why it cannot be used (shown; the wizard stays open); "" for none
};
// An empty folder is refused; a relative one lies in the home folder (exportFolderPath). A missing one is questioned (Yes, No, Cancel):
// Yes creates it and prepares it for the export (vok, navigation script, banner), No goes on
// without creating it, Cancel (or no answer) stops without a word.
FolderOutcome prepareFolder(const QString &boxText);

} // namespace Assistent
