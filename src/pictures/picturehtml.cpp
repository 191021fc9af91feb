/*
 * Builds the HTML the picture import writes. pictureFileUrl makes the file: URLs, and the helpers
 * in the unnamed namespace build the popup, magnifier and print-order pieces. PagePictureHtml
 * collects pictures for one page, either as centred blocks or as a table filled row by row.
 * subPagePictureHtml builds one whole sub-page, and planSubPageIds chooses child IDs for new
 * sub-pages. For a table, add is called once per picture before finish closes the last row and the
 * table.
 */
#include "picturehtml.h"

#include "htmlescape.h"
#include "pageids.h"
#include "uilanguage.h"

#include <QUrl>

namespace {

// A script string in apostrophes.
QString scriptString(const QString &text)
{
    // Backslashes are escaped first, so the backslashes added for apostrophes and line breaks are
    // not doubled again; "</" becomes "<\/" so a value cannot end a surrounding script element.
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return s;
}

QString printOrderLink(const PictureHtmlStyle &style, const QString &sourcePath)
{
    // Each argument is made a script string first, and the whole call is then HTML-escaped for the
    // attribute, since the browser undoes the HTML escaping before the script reads the string.
    const QString call = QStringLiteral("javascript:picturetransfer('") + scriptString(pictureFileUrl(sourcePath))
        + QStringLiteral("','") + scriptString(style.printPartnerId) + QStringLiteral("')");
    return QStringLiteral("<a href=\"") + htmlEscape(call) + QStringLiteral("\"><img alt='")
        + uiText(QStringLiteral("Papierbild bestellen"), QStringLiteral("Order a paper print")) + QStringLiteral("' src='")
        + htmlEscape(pictureFileUrl(style.programFolder + QStringLiteral("/karre.gif")))
        + QStringLiteral("' border=0></a>");
}

QString magnifier(const PictureHtmlStyle &style)
{
    return QStringLiteral("<img alt='") + uiText(QStringLiteral("Originalgröße anzeigen"), QStringLiteral("Show full size"))
        + QStringLiteral("' src='")
        + htmlEscape(pictureFileUrl(style.programFolder + QStringLiteral("/lupe.gif"))) + QStringLiteral("' border=0>");
}

QString popupOpen(const QString &sourcePath)
{
    return QStringLiteral("<a href='") + htmlEscape(pictureFileUrl(sourcePath)) + QStringLiteral("' target=_blank>");
}

} // namespace

QString pictureFileUrl(const QString &path)
{
    QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Apostrophes are percent-encoded by hand because the URL goes into apostrophe-quoted
    // attributes and script strings.
    url.replace(QLatin1Char('\''), QLatin1String("%27"));
    return url;
}

void PagePictureHtml::add(const InsertedPicture &picture)
{
    const int c = m_style.columns;
    QString &h = m_html;
    // With columns 0, each picture is its own centred div, closed at the end of this same call.
    if (c == 0) {
        h += QStringLiteral("<div align=\"center\"><br />\r\n");
    } else {
        // The first picture opens the table, so a PagePictureHtml given no pictures writes no
        // table at all.
        if (!m_tableOpen) {
            h += m_style.border ? QStringLiteral("<table border=1 cellpadding=1 cellspacing=1 align=center>")
                                : QStringLiteral("<table border=0 cellpadding=0 cellspacing=0 align=center>");
            m_tableOpen = true;
        }
        // m_cell counts the cells of the current row; at 0 a new row begins.
        if (m_cell % c == 0)
            h += QStringLiteral("<tr>");
        h += QStringLiteral("<td>");
    }
    if (m_style.popup)
        h += popupOpen(picture.sourcePath);
    h += QStringLiteral("<img border=0 alt=\"") + htmlEscape(picture.altText) + QStringLiteral("\" src=\"")
        + htmlEscape(pictureFileUrl(m_style.vokFolder + picture.target)) + QStringLiteral("\" />");
    h += QStringLiteral("<br />");
    // With popup on, the link opened above wraps the picture and, with print order on, the
    // magnifier too; the print-order link follows after the link is closed, so the two links are
    // not nested.
    if (m_style.popup) {
        if (m_style.printOrder)
            h += magnifier(m_style);
        h += QStringLiteral("</a>");
    }
    if (m_style.printOrder)
        h += printOrderLink(m_style, picture.sourcePath);
    if (c > 0) {
        h += QStringLiteral("</td>");
        ++m_cell;
        // Example with 3 columns: the third picture makes m_cell 3, the row closes and m_cell goes
        // back to 0, so the fourth picture opens a new <tr>.
        if (m_cell % c == 0) {
            h += QStringLiteral("</tr>");
            ++m_row;
            m_cell = 0;
        }
    } else {
        h += QStringLiteral("</div>\r\n");
    }
}

QString PagePictureHtml::finish()
{
    // Pads an unfinished last row with empty cells: with 3 columns and 4 pictures, m_cell is 1, so
    // two &nbsp; cells follow before </tr>.
    if (m_style.columns > 0 && m_tableOpen) {
        if (m_cell > 0) {
            while (m_cell % m_style.columns != 0) {
                m_html += QStringLiteral("<td>&nbsp;</td>");
                ++m_cell;
            }
            m_html += QStringLiteral("</tr>");
        }
        m_html += QStringLiteral("</table>");
        m_tableOpen = false;
    }
    return m_html;
}

QString subPagePictureHtml(const PictureHtmlStyle &style, const InsertedPicture &picture, const QString &heading)
{
    QString h = QStringLiteral("<body><p align=\"center\">\r\n");
    h += QStringLiteral("<h3 align=\"center\" style=\"font-size:16pt;\" id=\"ueberschrift\">") + htmlEscape(heading)
        + QStringLiteral("</h3>\r\n");
    h += QStringLiteral("<p align=\"center\"><img alt=\"") + htmlEscape(picture.altText) + QStringLiteral("\" src=\"")
        + htmlEscape(pictureFileUrl(style.vokFolder + picture.target)) + QStringLiteral("\" /><br>");
    // On a sub-page the popup link holds only the magnifier, not the picture itself.
    if (style.popup)
        h += popupOpen(picture.sourcePath) + magnifier(style) + QStringLiteral("</a> ");
    if (style.printOrder)
        h += printOrderLink(style, picture.sourcePath);
    h += QStringLiteral("</p><p>&nbsp;</p>\r\n</p></body>");
    return h;
}

SubPageIds planSubPageIds(const QString &parentId, int count, const std::function<bool(const QString &)> &exists)
{
    SubPageIds out;
    // "00" counts as the top level, so its children get IDs without a parent part.
    const QString parent = parentId == QLatin1String("00") ? QString() : parentId;
    // A child ID appends PageIds::two(counter) to the parent; a parent at or beyond
    // PageIds::MaxLength gets no child IDs at all.
    if (parent.size() >= PageIds::MaxLength) {
        out.tooDeep = true;
        return out;
    }
    // counter carries over between pictures, so each search starts after the last number given and
    // skips taken ones: with child numbers 1 and 3 taken and count 2, numbers 2 and 4 are chosen.
    int counter = 0;
    for (int n = 0; n < count; ++n) {
        ++counter;
        while (counter < PageIds::MaxChildren && exists(parent + PageIds::two(counter)))
            ++counter;
        // When the numbers run out, the IDs found so far are returned with full set, rather than
        // none.
        if (counter >= PageIds::MaxChildren) {
            out.full = true;
            return out;
        }
        out.ids.append(parent + PageIds::two(counter));
    }
    return out;
}
