#pragma once

#include <QString>

#include <array>

// The snippet table of the standard layout ("Navigation linke Seite") and the colour
// placeholders. Every page of that layout is these texts, section by section, with their
// placeholders filled; the placeholders are listed in README.md of this folder.

// The values farbzuweisung puts into a line: six colours (six hex digits RRGGBB, "#" is
// added here) and the font name.
struct PlaceholderValues
{
    QString hintergrund;       // [gvr:Hintergrundfarbe]
    QString hintergrundaussen; // [gvr:Hintergrundfarbeaussen]
    QString text;              // [gvr:Textfarbe]
    QString menuetext;         // [gvr:Menütextfarbe]
    QString tabelle;           // [gvr:Tabellenfarbe]
    QString menueaktiv;        // [gvr:Menüaktivfarbe]
    QString schriftart;        // [gvr:Schriftart], without "#"
};

struct SiteSettings;

// Where the values of a PlaceholderValues go: HTML (element content, attributes with or
// without quotes) or a style sheet (snippet 3's <style> block).
enum class PlaceholderContext { Html, StyleSheet };

// The settings' colours and font escaped for that place: in HTML the colours safe in an
// attribute without quotes and the font for quoted attributes and text; in a style sheet both
// as CSS text.
PlaceholderValues placeholderValues(const SiteSettings &settings, PlaceholderContext context);

// Replaces the colour placeholders and "[gvr:Schriftart]" in line, in the fixed order
// Hintergrundfarbe, Hintergrundfarbeaussen, Textfarbe, Menütextfarbe, Tabellenfarbe,
// Menüaktivfarbe, Schriftart (plain, case-sensitive replace-all; values inserted as they are).
// Changes line and returns it.
QString &farbzuweisung(QString &line, const PlaceholderValues &values);

class SnippetTable
{
public:
    static constexpr int Size = 101;

    // Fills snippets 1 to 27 for the layout "navigationlinks"; the corner fragments follow
    // rundeEcke, the four link rules of snippet 3 take hyperlink (RRGGBB, escaped for the
    // style sheet here). Any other layout name leaves the table empty.
    void htmldefs(const QString &layout, bool rundeEcke, const QString &hyperlink);

    // Snippet n; an empty text for an index that was never filled or lies outside 0..100.
    const QString &at(int n) const;

private:
    std::array<QString, Size> m_snippets;
};
