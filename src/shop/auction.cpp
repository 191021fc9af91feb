/*
 * Prepares an exported page for an auction listing. It checks an item number, builds the refresh
 * tag that forwards to the item page, tells whether the script box holds only such a tag, names
 * and reads the exported page file, and cuts out the page's style and body lines. redirectTag
 * writes the form that scriptHoldsOtherText matches, so a tag made here from a digits-only number
 * never counts as other text.
 */
#include "auction.h"

#include "globals.h"
#include "pagelinks.h"
#include "pagepaths.h"
#include "exportrules.h"
#include "windows1252.h"

#include <QFile>
#include <QRegularExpression>

QString auctionCategoriesAddress() { return QStringLiteral("https://pages.ebay.de/sitemap.html"); }

QString auctionItemHost() { return QStringLiteral("https://cgi.ebay.de"); }

QString itemNumberProblem(const QString &itemNumber, const QString &lang)
{
    // The number is trimmed first, so blanks around it are accepted; it may have at most 19
    // digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    if (digits.match(itemNumber.trimmed()).hasMatch())
        return QString();
    // An empty number is reported first, then a non-digit character, then the length, so "12a"
    // gets the non-digit message however long it is.
    if (itemNumber.trimmed().isEmpty())
        return inLanguage(lang, QStringLiteral("Die Artikelnummer ist leer."), QStringLiteral("The item number is empty."));
    // What is wrong with this number; the message itself states the rule.
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
    if (!onlyDigits.match(itemNumber.trimmed()).hasMatch())
        return inLanguage(lang, QStringLiteral("Die Artikelnummer enthält ein Zeichen, das keine Ziffer ist."),
                          QStringLiteral("The item number contains a character that is not a digit."));
    return inLanguage(lang, QStringLiteral("Die Artikelnummer hat mehr als 19 Ziffern."),
                      QStringLiteral("The item number has more than 19 digits."));
}

QString redirectTag(const QString &itemNumber)
{
    return QStringLiteral("<meta http-equiv='refresh' content='0; URL=") + auctionItemHost()
        + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") + itemNumber.trimmed() + QStringLiteral("'>");
}

bool scriptHoldsOtherText(const QString &script)
{
    // Any host may come before the path, and the item number may be empty, so a tag made from an
    // empty number still counts as the redirect.
    static const QRegularExpression tag(QStringLiteral("^<meta http-equiv='refresh' content='0; URL=[^']*"
                                                       "/ws/eBayISAPI\\.dll\\?ViewItem&item=[0-9]*'>$"));
    const QString t = script.trimmed();
    return !t.isEmpty() && !tag.match(t).hasMatch();
}

// Layout 0 names the file with PagePaths::fileName. Other layouts build it with pageFileName from
// the stored pattern or the default given by PagePaths::patternOrDefault.
QString exportedPageFileName(int baseLayout, const QString &id, const std::optional<QString> &dateiname)
{
    if (baseLayout == 0)
        return PagePaths::fileName(id, dateiname);
    return pageFileName(PagePaths::patternOrDefault(dateiname), id, QString());
}

QString auctionText(const QString &pageText)
{
    // A trailing CR is removed, so CR LF and LF files give the same lines. The empty piece after a
    // final line break is dropped.
    QStringList lines = pageText.split(u'\n');
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool hasStyle = false;
    for (const QString &l : std::as_const(lines))
        if (l.contains(QLatin1String("<style"), Qt::CaseInsensitive)) {
            hasStyle = true;
            break;
        }
    // Copying starts at "<style" when any line holds it, so the page's styles come along with its
    // body; otherwise it starts at "<body".
    const QLatin1String start = hasStyle ? QLatin1String("<style") : QLatin1String("<body");
    QString out;
    bool copying = false;
    for (const QString &l : std::as_const(lines)) {
        if (l.contains(start, Qt::CaseInsensitive))
            copying = true;
        // Start and end are tested on the same line, so a line holding both "<style" and "</body"
        // is copied and ends the copy. Lines with "</head" are skipped even inside the copied
        // range.
        if (copying && !l.contains(QLatin1String("</head"), Qt::CaseInsensitive))
            out += l + QStringLiteral("\r\n");
        if (l.contains(QLatin1String("</body"), Qt::CaseInsensitive))
            copying = false;
    }
    return out;
}

std::optional<QString> readExportedPage(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives nullopt; otherwise the bytes are decoded with decodePage.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodePage(f.readAll());
}
