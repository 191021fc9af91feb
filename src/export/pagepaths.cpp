/*
 * Derives page file names, menu link targets and link addresses from page IDs and their file name
 * patterns, where '*' stands for the ID and an http: or https: pattern makes the page an outside
 * link. fileName gives the file written, linkTarget what menus point to, link the address put into
 * a page, and basePrefixFromUrl the absolute prefix from the base URL setting.
 */
#include "pagepaths.h"
#include "pagelinks.h"

#include "exportrules.h"

namespace PagePaths {

namespace {
bool isAsciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }
} // namespace

bool isOutsideAddress(const QString &pattern)
{
    return pattern.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || pattern.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

QString patternOrDefault(const std::optional<QString> &dateiname)
{
    return dateiname && !dateiname->isEmpty() ? *dateiname : QStringLiteral("*.htm");
}

QString fileName(const QString &id, const std::optional<QString> &dateiname)
{
    QString pattern = patternOrDefault(dateiname);
    // Examples: "00" with "*.php" gives "index.php", and with no pattern "index.htm"; "05" gives
    // "05.htm"; and "05" with an http: pattern still gets the file "05.htm".
    if (id == QLatin1String("00")) {
        if (pattern == QLatin1String("*.htm") || isOutsideAddress(pattern))
            return QStringLiteral("index.htm");
        return pattern.replace(QLatin1Char('*'), QLatin1String("index"));
    }
    if (isOutsideAddress(pattern))
        return id + QStringLiteral(".htm");
    return pattern.replace(QLatin1Char('*'), id);
}

QString linkTarget(const QString &id, const std::optional<QString> &dateiname)
{
    const QString pattern = patternOrDefault(dateiname);
    // The home page never becomes an outside link; every other page with an http: pattern links to
    // the pattern itself.
    if (id != QLatin1String("00") && isOutsideAddress(pattern))
        return pattern;
    return fileName(id, dateiname);
}

bool hasScheme(const QString &address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    // A scheme is a letter, then letters, digits, '+', '-' or '.', up to a colon; "mailto:x"
    // counts, "05.htm" does not.
    if (colon < 1 || !isAsciiLetter(address.at(0)))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = address.at(i);
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+')
            && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

QString link(const QString &basePrefix, const QString &target)
{
    // Addresses with a scheme go unchanged; otherwise, for example, prefix "" and "a#b.htm" give
    // "a%23b.htm".
    return hasScheme(target) ? target : basePrefix + addressName(target);
}

QString addressName(const QString &fileName)
{
    // Characters that end a path or start an escape, and those a URL path may not hold at all
    // (a browser reads a backslash as "/"), go as escapes; blanks, apostrophes and letters beyond
    // ASCII stay as browsers take them.
    static const QString kEscaped = QStringLiteral("%#?\\\"<>^`{|}");
    QString out;
    out.reserve(fileName.size());
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        // Two upper-case hex digits: a tab (0x09) becomes "%09" and '#' becomes "%23".
        if (u < 0x20 || u == 0x7f || kEscaped.contains(c))
            out += QStringLiteral("%%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

bool isRawPage(const std::optional<QString> &dateiname)
{
    return dateiname && isServerPage(*dateiname);
}

QString basisUrlWithSlash(const QString &basisUrl)
{
    // An empty value, one already ending in '/', or one that names a file stays as it is.
    if (basisUrl.isEmpty() || basisUrl.endsWith(QLatin1Char('/')) || baseUrlNamesFile(basisUrl))
        return basisUrl;
    return basisUrl + QLatin1Char('/');
}

std::optional<QString> basePrefixFromUrl(const QString &basisUrl)
{
    const QString url = basisUrlWithSlash(baseUrlFolder(basisUrl));
    if (url.isEmpty() || url == QLatin1String("/"))
        return std::nullopt;
    if (url.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return url;
    return QStringLiteral("http://") + url;
}

} // namespace PagePaths
