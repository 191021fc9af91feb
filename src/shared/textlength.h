#pragma once

#include <QString>

// Lengths of texts as the user sees them. A limit counts characters (a surrogate pair is one
// character, as is every other code point), and a cut ends between two graphemes, so it never
// splits a character, nor takes a base letter without its combining marks.

// The number of characters of text.
qsizetype characterCount(QStringView text);

// The longest start of text with at most limit characters that ends at a grapheme boundary.
QString cutToCharacters(const QString &text, qsizetype limit);

// The text with every unpaired surrogate replaced by U+FFFD, so that it converts to valid
// UTF-8. Well-formed text comes back unchanged (and shared).
QString wellFormed(const QString &text);

// How an edit of a box limited to limit characters is cut. The edit changed before into
// after; the text it inserted starts at position (in UTF-16 units of after), and of it the
// first keep units stay and the next drop units go. Nothing is cut (drop 0) when after fits,
// or when the edit inserted nothing: a box that holds more than its limit (a longer value set
// by the program) keeps it until the user adds to it, and then only the added text is cut.
struct LimitedEdit
{
    qsizetype position = 0;
    qsizetype keep = 0;
    qsizetype drop = 0;

    // after with the dropped part taken out.
    QString apply(const QString &after) const;
};
LimitedEdit limitEdit(QStringView before, QStringView after, qsizetype limit);
