#pragma once

#include <QByteArray>
#include <QString>

// Exported pages and the stylesheet are text in Windows-1252. A character outside the code
// page is written as a numeric character reference ("&#9731;"), so nothing is lost in a browser.
QByteArray toWindows1252(const QString &text);

// An HTML page in Windows-1252 that a browser reads back as written. A character outside the
// code page is a numeric character reference in text and attribute values, a "\uXXXX" escape
// in a script (two for a character beyond the basic plane, one per surrogate; "\u{XXXXX}" for
// one beyond it in a name, where only that form works; in a tagged template such as
// String.raw`…`, which reads no escapes, a substitution "${"\uXXXX"}") and a
// "\XXXXXX" escape of six digits in a style sheet (a blank after it doubled, as the escape
// takes one), where a reference would stay as it is written. A script whose type makes it a data block (a template of markup) keeps references.
// The C1 control characters U+0080 to U+009F, which a browser reading the page would take for
// the code page's letters of those bytes (as bytes and as references alike), are escapes in
// scripts and style sheets, references where the code page leaves their byte unused, and
// left out elsewhere, where they would show as nothing.
QByteArray toWindows1252Page(const QString &html);

// Windows-1252 bytes to text; the five unassigned bytes stand for themselves.
QString fromWindows1252(const QByteArray &bytes);

// Writes text to path in Windows-1252 through a temporary file and a rename. False with a
// description in *error when the file could not be written; the old file then stays.
bool writeWindows1252File(const QString &path, const QString &text, QString *error = nullptr);

// The byte of a character in Windows-1252, or -1 when the code page has none for it.
int windows1252Byte(char32_t c);
