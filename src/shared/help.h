#pragma once

#include <QString>

// The help page of a window by its objectName: the export, i-mode, shop, picture import (with
// its preview and conversion windows) and wizard windows and the editor's and page tree's
// dialogs have their own; every other name gets "index.htm".
QString windowHelpPage(const QString &windowName);

// Opens the help page of the named window, or of the area in use (HilfeSeite) when the
// name is empty, from the program folder's "hilfe" (German) or "help" (English) folder.
void ShowHelp(const QString &windowName);

// The page ShowHelp opens, or "" when neither the page nor index.htm exists.
QString helpPagePath(const QString &windowName);

// Waits n seconds while serving the event loop.
void WaitSeconds(double seconds);
