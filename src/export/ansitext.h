#pragma once

#include <QByteArray>
#include <QString>

// Exported pages are text in Windows-1252. A character outside it is written as a numeric
// character reference ("&#8364;" is never needed: the euro sign is in the code page, but
// "&#9731;" is), so nothing is lost in a browser.
QByteArray toWindows1252(const QString &text);

// The byte of a character in Windows-1252, or -1 when the code page has none for it.
int windows1252Byte(char32_t c);

// Writes text to path in Windows-1252 through a temporary file and a rename. Returns false
// with a description in *error when the file could not be written; the old file then stays.
bool writeWindows1252File(const QString &path, const QString &text, QString *error = nullptr);

// Copies a file through a temporary file and a rename; false with *error on failure.
bool copyFileSafely(const QString &from, const QString &to, QString *error = nullptr);
