#pragma once

#include <QString>

// The page's own HTML rules: the heading element every page carries, the heading as stored,
// and the checks of the page's file-name pattern.
namespace PageHtml {

// Which heading element a page gets when it is shown without one.
enum class NewHeading {
    StoredPage,    // a stored page whose HTML lacks it
    EmptyPage,     // a stored page without HTML
    UnsavedPage,   // a page that has no row yet
};

// html with the heading element put in front, unless html already mentions "ueberschrift".
// The heading text is HTML-escaped.
QString withHeading(const QString &html, const QString &heading, NewHeading kind);

// The text of the heading element (id "ueberschrift") of a page's HTML, white space collapsed as
// a browser shows it; "" when the page has none.
QString headingOf(const QString &bodyHtml);

// The heading as stored in "Überschrift": trimmed, "- - -" when empty, at most 255 characters,
// cut at a grapheme boundary.
QString storedHeading(const QString &headingText);

// True when the page's file is written as raw source: a server page (isServerPage).
bool isServerScriptPage(const QString &fileNamePattern);

// Why a file-name pattern cannot be saved, or "" when it can: a pattern is a bare file name
// ("*" stands for the page ID); an external page may hold an address beginning with "http".
// With an export folder, the file the pattern gives page id must also be one a page may write
// there (no file of the export's own, not the open project file projectFile or its journal).
QString patternProblem(const QString &fileNamePattern, const QString &id = QString(),
                       const QString &exportFolder = QString(), const QString &projectFile = QString());

}
