/*
 * Implements the rules of the Layout tab as free functions. Colour texts are cut or padded to six
 * characters by sixDigits, checked by isHex and turned into a QColor. dialogStartColour and
 * pickedColourText build on that colour. groupsFor and settledChoice map entries of the
 * base-layout list. cornerPreview limits the size of the corner picture. editorStyleRules builds
 * the editor's selector and style pairs, and spinnerNext steps the status text through a fixed
 * cycle.
 */
#include "layoutscheme.h"
#include "uilanguage.h"

#include "colours.h"
#include "corners.h"

namespace LayoutScheme {

namespace {

// The six characters the window colour conversion reads, in the order RRGGBB.
QString sixDigits(const QString &text)
{
    // Examples: "ab" becomes "ab0000", and "12345678" becomes "345678".
    if (text.size() < 6)
        return text.leftJustified(6, u'0');
    return text.right(6);
}

bool isHex(const QString &digits)
{
    // A character outside 0-9, a-f and A-F fails the whole text. For example, "#12345" keeps its
    // "#" among the six characters and is rejected.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

} // namespace

std::optional<QColor> previewColour(const QString &fieldText)
{
    const QString digits = sixDigits(fieldText);
    if (!isHex(digits))
        return std::nullopt;
    // Each pair is read as base 16; for example "FF8000" gives the colour (255, 128, 0).
    return QColor(digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16),
                  digits.mid(4, 2).toInt(nullptr, 16));
}

QColor dialogStartColour(const QString &fieldText) { return previewColour(fieldText).value_or(QColor(Qt::black)); }

QString pickedColourText(const QString &fieldText, const std::optional<QColor> &chosen)
{
    // A missing or invalid chosen colour falls back to the field's start colour, so a cancelled
    // dialog writes that colour back.
    const QColor c = chosen && chosen->isValid() ? *chosen : dialogStartColour(fieldText);
    return qColorToHtmlColour(c);
}

LayoutGroups groupsFor(int index)
{
    LayoutGroups g;
    // Indices 0 and 3 share one set of groups. 4 and above, including the separator, fall to the
    // user-layout set.
    switch (index) {
    case 0:
    case 3:
        g = {PreviewFrame::LinkeSeite, false, true, true, true, true, true};
        break;
    case 1:
        g = {PreviewFrame::Laschen, true, false, false, true, true, true};
        break;
    case 2:
        g = {PreviewFrame::OhneAlles, false, false, false, false, false, false};
        break;
    default:
        g = {PreviewFrame::Benutzer, true, false, false, true, true, true};
        break;
    }
    return g;
}

int settledChoice(int index, int count, int previous)
{
    // Example: with 7 entries the separator moves to 5. With 5 entries and previous 2 it goes back
    // to 2. With previous 4 it gives -1, so the separator is never chosen again.
    if (index != 4)
        return index;
    if (count > 5)
        return 5;
    return previous == 4 ? -1 : previous;
}

QImage cornerPreview(const QString &radiusText, const QString &outerColour, const QString &tableColour)
{
    const QImage corner = cornerPicture(Corner::UntenRechts, cornerRadius(radiusText), htmlColourToQColor(outerColour),
                                        htmlColourToQColor(tableColour));
    // A corner picture wider than 60 pixels is scaled to exactly 60 by 60, ignoring its aspect
    // ratio.
    if (corner.width() <= kLargestSpinRadius)
        return corner;
    return corner.scaled(kLargestSpinRadius, kLargestSpinRadius, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QList<QPair<QString, QString>> editorStyleRules(bool header, const QString &font, const QString &link)
{
    const QString family = QStringLiteral("FONT-FAMILY: ") + font;
    const QString size = QStringLiteral("FONT-SIZE: 10pt");
    const QString colour = QStringLiteral("color : #") + link + QStringLiteral("; ");
    const QString visited = QStringLiteral("font-family: ") + font + QStringLiteral(";   TEXT-DECORATION: none;") + colour;
    const QString hover = QStringLiteral("font-family: ") + font + QStringLiteral(";   TEXT-DECORATION: underline;")
                          + colour;
    const auto r = [](const char *selector, const QString &style) {
        return QPair<QString, QString>(QString::fromLatin1(selector), style);
    };
    QList<QPair<QString, QString>> rules;
    // The header and page lists differ in order. The header link shows only its colour; the page
    // link also gets the font and no underline.
    if (header) {
        rules = {r("div", family), r("p", family), r("td", family), r("td", size), r("div", size), r("p", size),
                 r("h3", family), r("A:link", QStringLiteral("color : #") + link)};
    } else {
        rules = {r("div", family), r("div", size), r("p", size), r("p", family), r("td", size), r("td", family),
                 r("h3", family),
                 r("A:link", colour + QStringLiteral("font-family: ") + font + QStringLiteral(";")
                                 + QStringLiteral("TEXT-DECORATION: none;"))};
    }
    // Visited and active links share the style without underline; hover underlines.
    rules << r("A:visited", visited) << r("A:active", visited) << r("A:hover", hover);
    return rules;
}

QString spinnerBase() { return uiText(QStringLiteral("HTML wird geladen"), QStringLiteral("Loading HTML")); }

QString spinnerNext(const QString &text)
{
    const QString base = spinnerBase();
    const QString sep = QStringLiteral(" ");
    // The cycle runs from the base text to the dot, then "--", "\", "|", "/" and back to "--".
    // Empty text starts at the dot, and any other text restarts at the base.
    if (text == base || text.isEmpty())
        return base + sep + QChar(0x00B7);
    if (text == base + sep + QChar(0x00B7))
        return base + sep + QStringLiteral("--");
    if (text == base + sep + QStringLiteral("--"))
        return base + sep + u'\\';
    if (text == base + sep + u'\\')
        return base + sep + u'|';
    if (text == base + sep + u'|')
        return base + sep + u'/';
    if (text == base + sep + u'/')
        return base + sep + QStringLiteral("--");
    return base;
}

} // namespace LayoutScheme
