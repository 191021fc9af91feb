#pragma once

#include <QString>

// The local preview of the i-mode site: the viewer page of the program folder
// (imode/viewer.html, read-only) is copied into the user's data folder ("imode/"), and beside
// it the one-line script viewer.js is written, which points the viewer's element "display" at
// the home page of the i-mode site.
struct ImodePreview
{
    QString viewerPage;  // the viewer page to open (in the data folder)
    QString homePage;    // the i-mode home page the viewer shows
    QString error;       // why the viewer could not be prepared ("" when it was)
};

// The line of viewer.js for a target address: the address as a script string (script-escaped),
// followed by CR LF.
QString viewerScriptLine(const QString &targetAddress);

// Prepares the viewer for exportFolder's "imode/" + homeFile (homeFile "" for the folder
// itself). Nothing is written when the home page does not exist (error says so).
ImodePreview prepareImodePreview(const QString &exportFolder, const QString &homeFile);
