#pragma once

#include "snippets.h"

#include <QString>

#include <array>

// The fixed layout of every i-mode page: the snippet table htmldef (entries 1 to 6, 11, 12,
// 14 to 25; every other entry empty) and the menu line made from one of its entries.
// Placeholders: "[gvr:Titel]", "[gvr:Überschrift]", "[gvr:ID]", the colour placeholders of
// farbzuweisung (snippets.h); "[gvr:aktivID]" is never replaced.
class ImodeSnippetTable
{
public:
    static constexpr int Size = 501;

    ImodeSnippetTable() { htmldefs(); }

    // Fills the entries; the same values on every call.
    void htmldefs();
    // Entry n; an empty text for an entry never set or outside 0 to 500.
    const QString &at(int n) const;

    // menüzeile: entry index with every "[gvr:Überschrift]" replaced by title and then every
    // "[gvr:ID]" by target, both HTML-escaped here, and the colour placeholders filled; a
    // placeholder the title holds stays as typed (escapePageText).
    QString menuezeile(int index, const QString &title, const QString &target, const PlaceholderValues &values) const;

private:
    std::array<QString, Size> m_htmldef;
};
