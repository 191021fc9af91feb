#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Helpers the page-text readers of the export rules share.
namespace ExportText {

// From i on, past the runs of sixteen places at none of which mayBeginAt (which reads the
// place and the character after it, and returns 0 or 1) says a match may begin: a loop the
// compiler turns into vector instructions. The place to look at by hand next.
template <class MayBegin>
inline qsizetype skipSixteens(const char16_t *s, qsizetype i, qsizetype n, MayBegin mayBeginAt)
{
    while (i + 17 <= n) {
        unsigned any = 0;
        for (int k = 0; k < 16; ++k)
            any |= mayBeginAt(s + i + k);
        if (any)
            break;
        i += 16;
    }
    return i;
}

// Appends text[from, to) to out, with the ranges of cuts (begin, end, replacement) applied.
struct Cut
{
    qsizetype begin;
    qsizetype end;
    QString replacement;
};

inline QString applyCuts(QStringView text, const QList<Cut> &cuts)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const Cut &c : cuts) {
        out += text.mid(from, c.begin - from);
        out += c.replacement;
        from = c.end;
    }
    out += text.mid(from);
    return out;
}

// The canonical path of a folder, or its clean absolute path when it does not exist.
QString canonicalFolderOf(const QString &folder);

} // namespace ExportText
