#pragma once

#include <QString>
#include <QStringList>

// The entries of the base-layout list that follow the built-in layouts: the separator, then
// one entry "<name> (<file>)" for each file "*.xml" in folder (default: "xml" of the program
// folder) whose first element "root" (anywhere in the file) carries a "name" and that the
// layout reader of the templates accepts up to that element (readLayoutName, layoutxml.h:
// what follows is not read, so a fault there shows when the layout is used). Only
// "_layouts.xml" in exactly this spelling is skipped, folders are never listed. Files are
// taken in name order.
QString userLayoutSeparator();
QStringList userLayoutEntries(const QString &folder = QString());
