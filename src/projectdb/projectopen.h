#pragma once

// Opening, creating and switching projects. The main window's menu items call these; the
// window parts of the sequence (settings loader, tree, page, wizard) are reached through
// projectHost().
//
// A file that cannot be opened as a project leaves everything as it was: the open project,
// dbProjektPfad(), the INI file's last project and the window.

#include <QString>

// The filter of the project file dialogs.
QString projectFileFilter();

// Makes dbFile the open project, or, when dbFile is empty or names no existing file, the
// file the user chooses in the open dialog "Datenbank öffnen" (cancelling asks message 14:
// Retry shows the dialog again, Cancel shows message 15). Then: settings loader, schema
// upgrade, INI key LastFile/File1, page tree, current page. True once the file is the open
// project; false when cancelled or when it could not be opened (message 16 for a file that
// cannot be accessed, a box naming the damage for a file that fails SQLite's own check,
// message 1 for any other failure). A damaged file is neither opened nor written into.
bool DialogOpenChangeNewDB(const QString& dbFile);

// File menu "Open project": the open dialog is always shown.
void OpenProject_Click();

// File menu "New project": asks for a new file name ("Datenbank anlegen", "gvrneu.db"),
// refuses an existing file (message 5), needs the template gvrleer.db in the program folder
// (message 6), copies it, opens the copy and shows the start wizard on its settings tab.
// A copy that fails is reported with message 16 and leaves the open project as it was.
// Returns the new project's path, or "" when none was created.
QString NewProject_Click();

// A project just copied from the template speaks the interface language: in English its home
// page (heading and text) and its title are the template's in English. False when the file
// could not be written. The German texts are the template's own.
bool writeNewProjectTexts(const QString& file);
