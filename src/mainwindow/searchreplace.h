#pragma once

// Search and replace in the source box's text, one occurrence at a time. Headless: the
// window passes the text and its selection and applies the answer. Positions are 0-based
// and cover texts of any length.

#include <QString>

#include <optional>

namespace SearchReplace {

struct Match
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The next occurrence of search (letter case ignored) after the selection, else the first
// one from the top. None for an empty search text or when it occurs nowhere.
std::optional<Match> findNext(const QString &text, const QString &search, qsizetype selectionStart,
                              qsizetype selectionLength);

struct Replaced
{
    QString text;
    qsizetype caret = 0; // right after the replacement
};

// Replaces the selection when it is the search text (letter case ignored); none when it is
// not, when nothing is selected, or when the search text is empty.
std::optional<Replaced> replaceSelection(const QString &text, qsizetype selectionStart, qsizetype selectionLength,
                                         const QString &search, const QString &replacement);

} // namespace SearchReplace
