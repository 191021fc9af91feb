#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The rules of the tab "Layout" that need no window: colour texts of the colour fields, the
// groups each base layout shows, the round-corner preview, the editor's display rules and the
// status-bar spinner.
namespace LayoutScheme {

// The colour a colour field paints in the previews: the text is read as the window colour
// conversion reads it (a short text filled with "0" on the right, a long one by its last six
// characters), an empty text is black. Nothing when those six characters are not all
// hexadecimal digits: such a field is skipped.
std::optional<QColor> previewColour(const QString &fieldText);
// The colour the colour dialog starts from: the preview colour, black for a text that is none.
QColor dialogStartColour(const QString &fieldText);
// The field's text after the colour dialog: the chosen colour, or the start colour when the
// dialog was cancelled, as six upper-case digits RRGGBB.
QString pickedColourText(const QString &fieldText, const std::optional<QColor> &chosen);

// The kinds of base layout and the controls each shows.
enum class PreviewFrame { LinkeSeite, Laschen, OhneAlles, Benutzer };
struct LayoutGroups
{
    PreviewFrame frame = PreviewFrame::LinkeSeite;
    bool inactiveTabRow = false;  // caption 7, tbRahmeninaktiv, button 2
    bool roundCorners = false;    // CheckRundeEcke, LabelRadius, tbradius, LEADEcke, UpDownRadius
    bool menuWidth = false;       // Label1, ComboMenüspalte
    bool tableRow = false;        // caption 2, Tbtabelle, button 1
    bool innerRow = false;        // caption 3, tbhintergrund, button 3
    bool contentWidth = false;    // Label2, ComboInhalt
    bool operator==(const LayoutGroups &) const = default;
};
// The groups shown for the entry at index of the base-layout list (4 and above: user layouts).
LayoutGroups groupsFor(int index);
// The entry the choice reaction settles on. The separator (index 4) moves to the first user
// layout (5); when there is none, to previous (the last choice, -1 when none).
int settledChoice(int index, int count, int previous);

// The largest radius the radius box's spin button sets; the corner preview keeps a place of
// that size (plus one pixel), whatever radius is typed.
inline constexpr int kLargestSpinRadius = 60;

// The round-corner preview: the export's bottom-right corner picture for the radius text,
// drawn in the outer background and table colours as the export reads them. A picture larger
// than kLargestSpinRadius is reduced to that size, so that it fits the preview's place.
QImage cornerPreview(const QString &radiusText, const QString &outerColour, const QString &tableColour);

// The display rules of the editor, in their order (selector, style), for the header (true) or
// a page; font is the font field's text, link the link colour field's text.
QList<QPair<QString, QString>> editorStyleRules(bool header, const QString &font, const QString &link);

// The status-bar text that follows text while the editor is awaited.
QString spinnerNext(const QString &text);
QString spinnerBase(); // "HTML wird geladen", in the interface language
// How often the spinner steps while the editor is awaited.
inline constexpr int kSpinnerStepMs = 250;

} // namespace LayoutScheme
