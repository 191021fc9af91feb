#pragma once

#include <QString>
#include <QStringList>

// The entries of the base-layout list that follow the built-in layouts: the separator, then
// one entry "<name> (<file>)" for each layout file in folder (default: "xml" of the program
// folder) whose root element "root" carries a "name". "_layouts.xml" is skipped. Files are
// taken in name order.
QString userLayoutSeparator();
QStringList userLayoutEntries(const QString &folder = QString());
