#pragma once

#include <QByteArray>
#include <QString>

// Exported pages and the stylesheet are text in Windows-1252. A character outside the code
// page is written as a numeric character reference ("&#9731;"), so nothing is lost in a browser.
QByteArray toWindows1252(const QString &text);

// Windows-1252 bytes to text; the five unassigned bytes stand for themselves.
QString fromWindows1252(const QByteArray &bytes);

// Writes text to path in Windows-1252 through a temporary file and a rename. False with a
// description in *error when the file could not be written; the old file then stays.
bool writeWindows1252File(const QString &path, const QString &text, QString *error = nullptr);

// The byte of a character in Windows-1252, or -1 when the code page has none for it.
int windows1252Byte(char32_t c);
