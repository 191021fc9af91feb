/*
 * Counts, cuts and repairs UTF-16 text by code points and graphemes, and works out how much of a
 * user's edit fits a character limit. limitEdit finds the inserted span by comparing the text
 * before and after the edit. It measures the room left with characterCount and lets
 * cutToCharacters pick how many inserted units stay. LimitedEdit::apply then removes the rest.
 */
#include "textlength.h"

#include <QTextBoundaryFinder>

#include <algorithm>

qsizetype characterCount(QStringView text)
{
    qsizetype n = text.size();
    // Only a high surrogate directly followed by a low one counts as one character; lone
    // surrogates count one each.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    return n;
}

QString cutToCharacters(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    if (text.size() <= limit)
        return text; // no more units than the limit: no more characters either
    // The first position past limit characters ...
    qsizetype end = 0;
    // For "a😀b" with limit 2, 'a' moves end to 1 and the pair moves it to 3, which still lies
    // inside the text.
    for (qsizetype count = 0; end < text.size() && count < limit; ++count)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    if (end >= text.size())
        return text;
    // ... moved back to the grapheme boundary at or before it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary()) {
        const qsizetype previous = graphemes.toPreviousBoundary();
        // No boundary before end means nothing fits, so the cut is empty.
        end = previous < 0 ? 0 : previous;
    }
    return text.left(end);
}

QString wellFormed(const QString &text)
{
    auto unpaired = [&text](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
        if (c.isLowSurrogate())
            return i == 0 || !text[i - 1].isHighSurrogate();
        return false;
    };
    qsizetype i = 0;
    // The common case finds no unpaired surrogate and returns the shared text without copying.
    while (i < text.size() && !unpaired(i))
        ++i;
    if (i == text.size())
        return text;
    QString out = text;
    for (; i < text.size(); ++i)
        if (unpaired(i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

QString LimitedEdit::apply(const QString &after) const
{
    if (drop <= 0)
        return after;
    // With after "abcXYZd", position 3, keep 1 and drop 2, this gives "abcX" + "d" = "abcXd".
    return after.left(position + keep) + after.mid(position + keep + drop);
}

LimitedEdit limitEdit(QStringView before, QStringView after, qsizetype limit)
{
    LimitedEdit edit;
    if (characterCount(after) <= limit)
        return edit;
    // The unchanged start and end; neither ends inside a surrogate pair.
    qsizetype start = 0;
    const qsizetype common = std::min(before.size(), after.size());
    while (start < common && before[start] == after[start])
        ++start;
    if (start > 0 && start < after.size() && after[start].isLowSurrogate() && after[start - 1].isHighSurrogate())
        --start;
    qsizetype tail = 0;
    // The tail never reaches past start in either string, so prefix and suffix cannot overlap.
    while (tail < common - start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && tail < after.size() - start && after[after.size() - tail].isLowSurrogate()
        && after[after.size() - tail - 1].isHighSurrogate())
        --tail;
    const qsizetype inserted = after.size() - start - tail;
    edit.position = start;
    if (inserted <= 0)
        return edit;
    const QString added = after.mid(start, inserted).toString();
    // With limit 10, after 12 characters and added 5, the untouched text holds 7, leaving room 3;
    // a room of zero or less keeps none of the insertion.
    const qsizetype room = limit - (characterCount(after) - characterCount(added));
    edit.keep = cutToCharacters(added, room).size();
    edit.drop = inserted - edit.keep;
    return edit;
}
