/*
 * Derives page file names, links and base URLs from a page's pattern, ID, file-name prefix and the
 * site's base URL. hasUrlScheme decides everywhere whether a name is an absolute address or a
 * relative file name. pageFileName and pageHref both build on pageLinkName, so the file written
 * and the links to it come from the same name. baseUrlNamesFile, baseUrlFolder and
 * normalisedBaseUrl reduce the base URL step by step to the base that baseForPageType hands to
 * pageHref.
 */
#include "pagelinks.h"

#include <QStringList>

bool hasUrlScheme(const QString &text)
{
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), at least two characters here.
    if (text.size() < 3 || !text.at(0).isLetter() || text.at(0).unicode() > 0x7f)
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u':')
            return i >= 2;
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return false;
}

QString linkId(const QString &id)
{
    return (id.isEmpty() || id == QLatin1String("00")) ? QStringLiteral("index") : id;
}

static QString patternOrDefault(const QString &pattern)
{
    return pattern.isEmpty() ? QStringLiteral("*.htm") : pattern;
}

bool isAbsolutePattern(const QString &pattern) { return hasUrlScheme(pattern); }

QString pageLinkName(const QString &pattern, const QString &id, const QString &namenszusatz)
{
    QString name = patternOrDefault(pattern);
    // Every "*" is replaced: pattern "Seite_*.htm", ID "0102", prefix "X" give "xseite_0102.htm".
    name.replace(u'*', linkId(id));
    // Tested after the replacement, so the ID put in cannot turn the name into an address unless
    // the pattern already begins like one.
    if (hasUrlScheme(name))
        return name;
    return (namenszusatz + name).toLower();
}

QString pageFileName(const QString &pattern, const QString &id, const QString &namenszusatz)
{
    if (isAbsolutePattern(patternOrDefault(pattern)))
        return (namenszusatz + linkId(id) + QStringLiteral(".htm")).toLower();
    return pageLinkName(pattern, id, namenszusatz);
}

bool baseUrlNamesFile(const QString &basisUrl)
{
    const QString url = basisUrl.trimmed();
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    const qsizetype hostStart = hasUrlScheme(url) && schemeEnd > 0 ? schemeEnd + 3 : 0;
    const qsizetype pathStart = url.indexOf(u'/', hostStart);
    const qsizetype lastSlash = url.lastIndexOf(u'/');
    if (pathStart < 0 || lastSlash < pathStart)
        return false;
    const QStringView last = QStringView(url).mid(lastSlash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // No dot, or a name that only begins with one like ".htm", is no file.
    if (dot <= 0)
        return false;
    static const QStringList pageExtensions { QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("shtml"),
                                              QStringLiteral("php"), QStringLiteral("asp"), QStringLiteral("aspx") };
    return pageExtensions.contains(last.mid(dot + 1).toString(), Qt::CaseInsensitive);
}

QString baseUrlFolder(const QString &basisUrl)
{
    const QString url = basisUrl.trimmed();
    // The folder keeps its closing "/".
    return baseUrlNamesFile(url) ? url.left(url.lastIndexOf(u'/') + 1) : url;
}

QString normalisedBaseUrl(const QString &basisUrl)
{
    QString base = baseUrlFolder(basisUrl);
    // Without a base URL there is no address to put in front: "http:///" names no host.
    if (base.isEmpty() || base == QLatin1String("/"))
        return QString();
    if (!base.endsWith(u'/'))
        base += u'/';
    // "host:8080/" is a host with a port, not a scheme: only "scheme://" counts here.
    const qsizetype colon = base.indexOf(u':');
    if (!(hasUrlScheme(base) && QStringView(base).mid(colon + 1).startsWith(u"//")))
        base.prepend(QStringLiteral("http://"));
    return base;
}

QString baseForPageType(const QString &basisUrl, int pageType)
{
    // An empty base makes pageHref give a link relative to the page.
    return (pageType == 2 || pageType == 4) ? normalisedBaseUrl(basisUrl) : QString();
}

QString pageHref(const QString &pattern, const QString &id, const QString &namenszusatz, const QString &base)
{
    QString name = pageLinkName(pattern, id, namenszusatz);
    // Absolute addresses get neither base nor escaping.
    if (hasUrlScheme(name))
        return name;
    // A "%" would start an escape, "#" and "?" would end the path: escaped, the link names
    // the file as it is written.
    if (name.contains(u'%') || name.contains(u'#') || name.contains(u'?')) {
        name.replace(u'%', QLatin1String("%25"));
        name.replace(u'#', QLatin1String("%23"));
        name.replace(u'?', QLatin1String("%3F"));
    }
    return base + name;
}
