#pragma once

#include <QByteArray>
#include <QString>

// Exported pages and the stylesheet are text in Windows-1252. A character outside the code
// page is written as a numeric character reference ("&#9731;"), so nothing is lost in a browser.
QByteArray toWindows1252(const QString &text);

// Windows-1252 bytes to text; the five unassigned bytes stand for themselves.
QString fromWindows1252(const QByteArray &bytes);

// The byte of a character in Windows-1252, or -1 when the code page has none for it.
int windows1252Byte(char32_t c);
