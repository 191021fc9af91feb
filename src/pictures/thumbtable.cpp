/*
 * Builds the HTML thumbnail table for a page's direct children, and tells whether a page already
 * holds one. thumbChildren reads the child pages through childPages. buildThumbTable walks the
 * children in order and finds each child's first img through HtmlDocument. It hands an existing
 * local file to the caller's thumbnail maker, writes one cell per child and collects a problem
 * line for each picture it could not use. thumbBlock wraps a finished table in the element that
 * hasThumbElement looks for.
 */
#include "thumbtable.h"

#include "htmldocument.h"
#include "htmlescape.h"
#include "pagepaths.h"
#include "projectdb.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kThumbs = QStringLiteral("thumbs");

// The local file a picture address names, resolved as a browser resolves it against the
// export folder; empty for web addresses and anything that is no file: address.
QString localPicturePath(const QString &html, const QString &exportFolder, QString *src)
{
    QUrl base = QUrl::fromLocalFile(exportFolder.endsWith(QLatin1Char('/')) ? exportFolder
                                                                           : exportFolder + QLatin1Char('/'));
    // Without an export folder there is no base, so relative addresses stay relative; they are
    // then no local file, and the path comes back empty.
    if (exportFolder.isEmpty())
        base = QUrl();
    const HtmlDocument doc(html, base);
    const QList<HtmlDocument::Element> images = doc.images();
    if (images.isEmpty())
        return QString();
    *src = images.first().attribute(QStringLiteral("src"));
    const QUrl url = images.first().url(QStringLiteral("src"));
    if (!url.isValid() || !url.isLocalFile())
        return QString();
    return url.toLocalFile();
}

} // namespace

QList<ThumbChild> thumbChildren(const QString &parentId)
{
    // An empty parent id is read as the top-level pages, id "00".
    const QString id = parentId.isEmpty() ? QStringLiteral("00") : parentId;
    QList<ThumbChild> children;
    for (const PageRecord &page : childPages(id))
        children.append({page.id, page.ueberschrift, page.dateiname, page.html});
    return children;
}

ThumbTableResult buildThumbTable(const QList<ThumbChild> &children, const ThumbTableOptions &options,
                                 const ThumbnailMaker &makeThumbnail)
{
    ThumbTableResult result;
    QString base;
    // Only parents of type 2 and 4 get links built on the site's base prefix; for other types base
    // stays empty.
    if (options.parentType == 2 || options.parentType == 4) {
        const std::optional<QString> prefix = PagePaths::basePrefixFromUrl(options.basisUrl);
        if (prefix) {
            base = *prefix;
        } else {
            // Without a usable base URL the links fall back to relative ones, and the caller is
            // told once for the whole table, not once per child.
            result.relativeLinks = true;
            result.problems << QStringLiteral("Die Seite hat keine Basis-URL: die Vorschaubilder verweisen relativ auf die Unterseiten.");
        }
    }

    QString t = QStringLiteral("<table border=\"0\">");
    // position is the 1-based column of the next cell; a row opens when it is 1.
    int position = 1;
    auto closeRowWhenDue = [&] {
        // cellsPerRow is compared as text. With "3" the row closes after the third cell and
        // position restarts at 1; a value that never equals a count, such as "" or "03", keeps
        // every cell in one row.
        if (QString::number(position) == options.cellsPerRow) {
            t += QStringLiteral("</tr>");
            position = 0;
        }
        ++position;
    };

    for (const ThumbChild &child : children) {
        const QString heading = htmlEscape(child.heading.trimmed());
        const QString link = htmlEscape(PagePaths::link(base, PagePaths::linkTarget(child.id, child.dateiname)));

        QString thumbnail;
        QString src;
        // A child without stored HTML is searched as an empty page, which gives no src and so no
        // problem line.
        const QString source = localPicturePath(child.html.value_or(QString()), options.exportFolder, &src);
        // Three cases get their own problem line: a src that is no local file, a local file that
        // does not exist, and a file the maker could not reduce.
        if (!src.isEmpty()) {
            if (source.isEmpty()) {
                result.problems << QStringLiteral("%1 (%2): das erste Bild ist keine lokale Datei: %3")
                                       .arg(child.heading.trimmed(), child.id, src);
            } else if (!QFileInfo(source).isFile()) {
                result.problems << QStringLiteral("%1 (%2): das erste Bild fehlt: %3")
                                       .arg(child.heading.trimmed(), child.id, source);
            } else {
                const ThumbnailOutcome made = makeThumbnail(source);
                if (made.path.isEmpty())
                    result.problems << QStringLiteral("%1 (%2): kein Vorschaubild aus %3: %4")
                                           .arg(child.heading.trimmed(), child.id, source, made.error);
                else
                    thumbnail = made.path;
                // A damage note is reported even when the thumbnail was made and is used.
                if (!made.damage.isEmpty())
                    result.problems << QStringLiteral("%1 (%2): %3").arg(child.heading.trimmed(), child.id, made.damage);
            }
        }

        if (position == 1)
            t += QStringLiteral("<tr>");
        // A cell with a thumbnail makes the picture the link, with the heading under it when
        // withTitle is set; otherwise the heading alone is the link text.
        if (!thumbnail.isEmpty()) {
            t += QStringLiteral("<td align=\"center\"><a href=\"") + link + QStringLiteral("\" title=\"") + heading
                + QStringLiteral("\"><img src=\"") + htmlEscape(QUrl::fromLocalFile(thumbnail).toString(QUrl::FullyEncoded))
                + QStringLiteral("\" border=\"0\"><br>") + (options.withTitle ? heading : QString())
                + QStringLiteral("</a></td>");
        } else {
            t += QStringLiteral("<td align='center'><a href='") + link + QStringLiteral("'>") + heading
                + QStringLiteral("</a></td>");
        }
        closeRowWhenDue();
    }
    // Closes a partly filled last row; when the final cell completed a row, closeRowWhenDue has
    // already written the closing tag.
    if (!t.endsWith(QStringLiteral("</tr>")))
        t += QStringLiteral("</tr>");
    t += QStringLiteral("</table>");
    result.table = t;
    return result;
}

QString thumbBlock(const QString &table)
{
    // The id is the same word kThumbs holds, so a page given this block is found by
    // hasThumbElement.
    return QStringLiteral("\r\n<div align=center id=thumbs>") + table + QStringLiteral("</div>");
}

bool hasThumbElement(const QString &html)
{
    if (!html.contains(kThumbs, Qt::CaseInsensitive))
        return false; // cheap: most pages never mention it
    const HtmlDocument doc(html);
    // Either an id or a name attribute equal to "thumbs" counts; a page that only mentions the
    // word passes the quick check but fails here.
    return !doc.elementById(kThumbs).isNull() || !doc.elementsByName(kThumbs).isEmpty();
}
