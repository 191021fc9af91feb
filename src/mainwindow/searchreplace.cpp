/*
 * Finds and replaces one occurrence at a time in a QString, ignoring letter case, and returns
 * results instead of changing any widget.
 */
#include "searchreplace.h"

namespace SearchReplace {

std::optional<Match> findNext(const QString &text, const QString &search, qsizetype selectionStart,
                              qsizetype selectionLength)
{
    if (search.isEmpty())
        return std::nullopt;
    // The search starts right after the selection, kept inside the text: start 5 and length 3
    // search from 8; a negative sum gives 0, a sum beyond the end gives the end.
    const qsizetype from = qBound<qsizetype>(0, selectionStart + selectionLength, text.size());
    qsizetype at = text.indexOf(search, from, Qt::CaseInsensitive);
    if (at < 0)
        at = text.indexOf(search, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return Match{at, search.size()};
}

std::optional<Replaced> replaceSelection(const QString &text, qsizetype selectionStart, qsizetype selectionLength,
                                         const QString &search, const QString &replacement)
{
    if (search.isEmpty() || selectionLength <= 0 || selectionStart < 0
        || selectionStart + selectionLength > text.size())
        return std::nullopt;
    // The selected slice must equal search apart from letter case.
    if (QStringView(text).mid(selectionStart, selectionLength).compare(search, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    Replaced r;
    r.text = text.left(selectionStart) + replacement + text.mid(selectionStart + selectionLength);
    // Example: replacing "ab" at 4 with "xyz" puts the caret at 7.
    r.caret = selectionStart + replacement.size();
    return r;
}

} // namespace SearchReplace
