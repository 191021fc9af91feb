/*
 * Rewrites the src and href values of an exported page so that the local files they name are
 * copied into the vok folder of the export and addressed there, with a base link put before
 * relative addresses. findAddressAttributes records where the first src and href value of each
 * start tag lie, and rewriteAddressAttributes splices in whatever its two callbacks return.
 * FileLocaliser supplies those callbacks, caches each result per written value, and recurses into
 * iframe srcdoc documents. place() gives each canonical source file one lower-case vok name and
 * skips names held by a different file. Missing paths, failures, outside copies and registered
 * copies collect in member lists, and localise() ends with dropLocalAddresses on the rewritten
 * text.
 */
#include "filelocaliser.h"

#include "exporttext.h"
#include "filebatch.h"
#include "htmltokens.h"
#include "files.h"
#include "htmlescape.h"
#include "pagelinks.h"
#include "templatetext.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// Rewrites the value of each quoted attribute whose name occurs in text by passing it through
// process, and copies everything else unchanged. The name matches anywhere and counts only when a
// quote follows within five characters of its end. Example: for "src" in `<img src="a.gif">`, the
// quote lies two characters on, so `src="` is copied, "a.gif" goes through process, and the
// closing quote is copied in the next round.
QString rewriteAttributeValues(const QString &text, QLatin1String name,
                               const std::function<QString(const QString &)> &process)
{
    QString out;
    out.reserve(text.size() + 256);
    const qsizetype n = text.size();
    // The name is found without regard to ASCII letter case in a copy with the letters A to Z
    // lowered (same length, so positions carry over).
    QString lowered = text;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    const QString lowerName = QString(name).toLower();
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = lowered.indexOf(lowerName, pos);
        if (at < 0) {
            out.append(QStringView(text).mid(pos));
            break;
        }
        const qsizetype after = at + name.size();
        qsizetype quote = -1;
        for (qsizetype k = after; k < qMin(after + 5, n); ++k) {
            const QChar c = text.at(k);
            if (c == u'\'' || c == u'"') {
                quote = k;
                break;
            }
        }
        // With no quote in reach, as for an unquoted value or the name in running text, only the
        // text up to the name's end is copied and the search goes on from there.
        if (quote < 0) {
            out.append(QStringView(text).mid(pos, after - pos));
            pos = after;
            continue;
        }
        out.append(QStringView(text).mid(pos, quote + 1 - pos));
        const qsizetype close = text.indexOf(text.at(quote), quote + 1);
        const qsizetype valueEnd = close >= 0 ? close : qMax(quote + 1, n - 1);
        out.append(process(text.mid(quote + 1, valueEnd - quote - 1)));
        // pos stops on the closing quote, so that quote is copied as ordinary text in the next
        // round.
        pos = valueEnd;
    }
    return out;
}

// Collects, for every start tag, the position of its first valued src and first valued href and
// whether each was quoted. frameDocuments becomes true if any start tag carries a valued srcdoc.
// Attributes without a value are skipped, so `<a href>` records nothing.
AddressAttributes findAddressAttributes(const QString &html)
{
    AddressAttributes found;
    QList<AddressAttributes::Value> &srcs = found.srcs;
    QList<AddressAttributes::Value> &hrefs = found.hrefs;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        bool srcSeen = false;
        bool hrefSeen = false;
        // A browser takes the first of two attributes of one name.
        for (const HtmlTokens::Attribute &a : t.attributes) {
            if (!a.hasValue)
                continue;
            if (!found.frameDocuments && HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("srcdoc")))
                found.frameDocuments = true;
            if (!srcSeen && HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("src"))) {
                srcSeen = true;
                srcs.append({ a.valueBegin, a.valueEnd, a.quote != 0 });
            } else if (!hrefSeen && HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("href"))) {
                hrefSeen = true;
                hrefs.append({ a.valueBegin, a.valueEnd, a.quote != 0 });
            }
        }
    });
    return found;
}

QString rewriteAddressAttributes(const QString &html, const std::function<QString(const QString &)> &processSrc,
                                 const std::function<QString(const QString &)> &processHref)
{
    return rewriteAddressAttributes(html, findAddressAttributes(html), processSrc, processHref);
}

// Replaces the recorded src values through processSrc and the href values through processHref in
// one pass over html. A value that comes back unchanged makes no cut, and when nothing changes the
// page is returned as it was.
QString rewriteAddressAttributes(const QString &html, const AddressAttributes &found,
                                 const std::function<QString(const QString &)> &processSrc,
                                 const std::function<QString(const QString &)> &processHref)
{
    using Hit = AddressAttributes::Value;
    if (found.srcs.isEmpty() && found.hrefs.isEmpty())
        return html;
    struct Cut
    {
        qsizetype begin;
        qsizetype end;
        QString text;
    };
    QList<Cut> cuts;
    cuts.reserve(found.srcs.size() + found.hrefs.size());
    auto rewrite = [&](const QList<Hit> &hits, const std::function<QString(const QString &)> &process) {
        for (const Hit &h : hits) {
            const QString value = html.mid(h.begin, h.end - h.begin);
            QString changed = process(value);
            if (changed == value)
                continue;
            static const QRegularExpression needsQuotes(QStringLiteral("[\\s\"'=<>`]"));
            // An unquoted value that becomes empty or would hold a space, a quote, "=", "<", ">"
            // or a backtick is wrapped in double quotes, with inner double quotes written as
            // &quot;. For example, unquoted src=a.gif turned into "my pic.gif" is written src="my
            // pic.gif".
            if (!h.quoted && (changed.isEmpty() || changed.contains(needsQuotes)))
                changed = u'"' + QString(changed).replace(u'"', QLatin1String("&quot;")) + u'"';
            cuts.append({ h.begin, h.end, changed });
        }
    };
    // Every src first, then every href: the copies get their names in that order.
    rewrite(found.srcs, processSrc);
    rewrite(found.hrefs, processHref);
    if (cuts.isEmpty())
        return html;
    // The src and href ranges were gathered in separate lists, so the cuts are sorted by their
    // start before splicing. Each cut replaces html from begin to end, and the text between cuts
    // is copied unchanged.
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.begin < b.begin; });
    QString out;
    out.reserve(html.size() + 256);
    qsizetype from = 0;
    for (const Cut &c : std::as_const(cuts)) {
        out.append(QStringView(html).mid(from, c.begin - from));
        out.append(c.text);
        from = c.end;
    }
    out.append(QStringView(html).mid(from));
    return out;
}

namespace {
// "http:"/"https:" anywhere, or any scheme but "file:" at the start: an address that
// no file copy concerns.
bool isWebAddress(const QString &value)
{
    if (value.contains(QLatin1String("http:")) || value.contains(QLatin1String("https:")))
        return true;
    return hasUrlScheme(value) && !value.startsWith(QLatin1String("file:"));
}

QString localPathOfFileUrl(const QString &value)
{
    const QUrl url(value);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    QString path = value.mid(5);
    while (path.startsWith(QLatin1String("//")))
        path.remove(0, 1);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

// Whether an attribute value as written is a local address (holdsLocalAddress); one without
// ":" or "\\" that does not begin with "/" or a reference never is.
bool mayBeLocal(const QString &value)
{
    const QStringView v = QStringView(value).trimmed();
    return (v.contains(u':') || v.contains(u'\\') || v.startsWith(u'/') || v.startsWith(u'&'))
        && holdsLocalAddress(HtmlTokens::decodeReferences(value));
}

// The name of the file a path of this computer names; a path written for Windows
// ("/C:\Users\…\Preisliste 2024.docx") has its backslashes as separators.
QString fileNameOfPath(const QString &path)
{
    return path.mid(qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// A relative address's query and fragment ("?v=2", "#x"): no part of the file's name.
qsizetype addressPathEnd(const QString &value)
{
    // Returns the position of whichever of "?" and "#" comes first, or the length when neither
    // occurs; e.g. "a.gif?v=2#x" gives 5.
    const qsizetype query = value.indexOf(u'?');
    const qsizetype fragment = value.indexOf(u'#');
    if (query < 0)
        return fragment < 0 ? value.size() : fragment;
    return fragment < 0 ? query : qMin(query, fragment);
}

}

namespace {
// Gives the folder's canonical path or, when that is empty (e.g. the folder does not exist), its
// cleaned absolute path, so folders are compared in one form.
QString canonicalFolder(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : c;
}

bool isInside(const QString &path, const QString &folder)
{
    // The added "/" limits this to paths below the folder: "/export" does not match
    // "/export2/a.gif", and the folder itself does not count.
    return path.startsWith(folder + u'/');
}
}

// m_sources gets the export folder as passed, while the copy in m_options is then made absolute
// and cleaned. vok is the folder "vok" inside it, and the export and own folders are kept
// canonical for isOwnFile.
FileLocaliser::FileLocaliser(const Options &options) : m_options(options), m_sources(options.exportFolder)
{
    m_options.exportFolder = QDir::cleanPath(QDir(options.exportFolder).absolutePath());
    m_vok = m_options.exportFolder + QStringLiteral("/vok");
    m_canonicalExport = canonicalFolder(m_options.exportFolder);
    for (const QString &f : options.ownFolders)
        m_canonicalOwn << canonicalFolder(f);
}

QString FileLocaliser::layoutPictureFolder() const
{
    return m_options.programFolder + QStringLiteral("/xml/vok");
}

// Rewrites the page's addresses, then takes the remaining local addresses out through
// dropLocalAddresses and keeps its result in m_dropped.
QString FileLocaliser::localise(const QString &page, const QString &baseLink)
{
    QString text = localiseAddresses(page, findAddressAttributes(page), baseLink);
    m_dropped = dropLocalAddresses(text);
    return text;
}

QString FileLocaliser::localiseAddresses(const QString &page, const AddressAttributes &found, const QString &baseLink)
{
    QString text = rewriteAddressAttributes(
        page, found, [&](const QString &value) { return localiseSrc(value, baseLink); },
        [&](const QString &value) { return localiseHref(value, baseLink); });
    // srcdoc documents are localised only when a valued srcdoc was seen, which spares a second
    // scan otherwise.
    return found.frameDocuments ? localiseFrameDocuments(text, baseLink) : text;
}

QString FileLocaliser::localiseFrameDocuments(const QString &text, const QString &baseLink)
{
    // A frame's srcdoc is a page of its own: its addresses are localised as the page's, and
    // it is written back escaped for its attribute.
    QList<ExportText::Cut> cuts;
    HtmlTokens::scan(text, [&](const HtmlTokens::Token &t) {
        // Only iframe tags are handled, and only their first valued srcdoc; the loop breaks after
        // it whether or not it changed.
        if (t.kind != HtmlTokens::Kind::StartTag || !HtmlTokens::nameIs(text, t.nameBegin, t.nameEnd, QLatin1StringView("iframe")))
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            if (!a.hasValue || !HtmlTokens::nameIs(text, a.nameBegin, a.nameEnd, QLatin1StringView("srcdoc")))
                continue;
            // The value is decoded to the markup it stands for and localised through
            // localiseAddresses, which also reaches srcdoc frames nested inside it.
            const QString inner = HtmlTokens::decodeReferences(QStringView(text).mid(a.valueBegin, a.valueEnd - a.valueBegin));
            const QString localised = localiseAddresses(inner, findAddressAttributes(inner), baseLink);
            if (localised != inner)
                cuts.append({ a.valueBegin, a.valueEnd,
                              a.quote ? htmlEscape(localised) : u'"' + htmlEscape(localised) + u'"' });
            break;
        }
    });
    return cuts.isEmpty() ? text : ExportText::applyCuts(text, cuts);
}

// Resolves a non-empty, non-web src once per written value, keeps the result in m_srcCache, and
// then decides whether the base link goes before it. Example: "bilder/a.gif" resolved to
// "vok/a.gif" with baseLink "../" gives "../vok/a.gif".
QString FileLocaliser::localiseSrc(const QString &value, const QString &baseLink)
{
    QString v = value;
    if (!v.isEmpty() && !isWebAddress(v)) {
        auto cached = m_srcCache.constFind(v);
        if (cached == m_srcCache.cend())
            cached = m_srcCache.insert(v, resolveSrc(v));
        v = *cached;
    }
    // A value with no ".", "/" or "\\", such as "spacer", names no file and is left alone.
    const bool namesNoFile = !v.isEmpty() && !v.contains(u'.') && !v.contains(u'/') && !v.contains(u'\\');
    // A local address that stays is taken out afterwards: no base goes before it.
    if (isWebAddress(v) || namesNoFile || mayBeLocal(v))
        return v;
    // The value stands in its written form: the base goes in escaped for an attribute.
    return htmlEscape(baseLink) + v;
}

// Only a value holding ":" in which localAddressAt finds a local address is resolved, cached in
// m_hrefCache. Any other href gets the base link unless it already holds the base, is a fragment,
// or is a web or local address. Example: "seite2.htm" with baseLink "../" becomes "../seite2.htm",
// while "#oben" stays.
QString FileLocaliser::localiseHref(const QString &value, const QString &baseLink)
{
    QString v = value;
    if (v.contains(u':') && localAddressAt(v) >= 0) {
        auto cached = m_hrefCache.constFind(v);
        if (cached == m_hrefCache.cend())
            cached = m_hrefCache.insert(v, resolveHref(v));
        v = *cached;
    }
    const QString writtenBase = htmlEscape(baseLink);
    if (v.contains(writtenBase) || v.contains(QLatin1String("http://")) || v.startsWith(u'#') || isWebAddress(v)
        || mayBeLocal(v))
        return v;
    return writtenBase + v;
}

// Returns the vok reference of the lower-cased name when it is a bare file name and vok holds such
// a file or the batch will write one. Otherwise it returns value itself, which callers compare
// against to see that no copy serves.
QString FileLocaliser::earlierCopy(const QString &name, const QString &value) const
{
    const QString lower = name.toLower();
    if (!isBareFileName(lower) || !(QFileInfo(m_vok + u'/' + lower).isFile() || isPending(m_vok + u'/' + lower)))
        return value;
    return vokReference(lower);
}

// Example: "mein bild.jpg" gives "vok/mein%20bild.jpg".
QString FileLocaliser::vokReference(const QString &name) const
{
    return QStringLiteral("vok/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// Maps a src value to the vok reference of a copied file, or returns it unchanged when nothing is
// copied. Missing files are noted, and addresses leading out of the export folder are refused
// through m_sources.
QString FileLocaliser::resolveSrc(const QString &value)
{
    auto layoutPicture = [this](const QString &name) -> QString {
        // The layout picture folder is listed only once, on first need, into a map from lower-case
        // file name to path.
        if (!m_layoutPicturesRead) {
            m_layoutPicturesRead = true;
            const QDir dir(layoutPictureFolder());
            for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden))
                m_layoutPictures.insert(fi.fileName().toLower(), fi.filePath());
        }
        const QString exact = layoutPictureFolder() + u'/' + name;
        // An exact name wins, and the map serves names differing in letter case, so "Logo.GIF"
        // finds "logo.gif".
        if (QFileInfo(exact).isFile())
            return exact;
        return m_layoutPictures.value(name.toLower());
    };
    auto placed = [this, &value](const QString &source) {
        const QString name = place(source);
        // place() returns an empty name when the file cannot be copied, and the address then stays
        // as written.
        if (name.isEmpty())
            return value;
        registerOnce(name);
        return vokReference(name);
    };

    // A "file:" address, or a path written out into a person's files or onto a mounted drive
    // ("/home/anna/…", "/media/anna/…"), which names the file as a "file:" address does:
    // copied, or missing.
    const bool fileAddress = value.startsWith(QLatin1String("file:"));
    if (fileAddress || (value.startsWith(u'/') && holdsLocalAddress(htmlUnescapeAttribute(value)))) {
        const QString path = fileAddress ? localPathOfFileUrl(htmlUnescapeAttribute(value))
                                         : QUrl::fromPercentEncoding(htmlUnescapeAttribute(value).toUtf8());
        const QString name = fileNameOfPath(path);
        if (name.isEmpty())
            return value;
        if (QFileInfo(path).exists())
            return placed(path);
        noteMissing(path);
        // A missing file with a usable name is still addressed in vok under its lower-case name;
        // otherwise the value stays.
        return isBareFileName(name.toLower()) ? vokReference(name.toLower()) : value;
    }

    // The query and fragment of a relative address name no file: the file is looked up without
    // them, and they stay behind its new address.
    const qsizetype pathEnd = addressPathEnd(value);
    const QString suffix = value.mid(pathEnd);
    if (!suffix.isEmpty()) {
        const QString resolved = resolveSrc(value.left(pathEnd));
        // Example: for "bilder/a.gif?v=2" the part "bilder/a.gif" is resolved. If it becomes
        // "vok/a.gif", the result is "vok/a.gif?v=2"; if it stays, the whole original value is
        // returned.
        return resolved == value.left(pathEnd) ? value : resolved + suffix;
    }
    // The value is unescaped and its backslashes made slashes, and it is percent-decoded only when
    // it holds "%". So "bilder\a%20b.gif" becomes "bilder/a b.gif".
    QString path = htmlUnescapeAttribute(value);
    path.replace(u'\\', u'/');
    if (path.contains(u'%'))
        path = QUrl::fromPercentEncoding(path.toUtf8());
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString nameExt = path.mid(slash + 1);
    // An address ending in "/" names no file and stays.
    if (nameExt.isEmpty())
        return value;
    if (slash < 0) {
        // A bare name: a picture of a user layout, or a file beside the pages that stays.
        const QString picture = layoutPicture(nameExt);
        return picture.isEmpty() ? value : placed(picture);
    }
    // insideFolder gives the file's place within the export folder. A file found there, or one the
    // batch will write, is copied before the layout pictures are tried.
    const QString inside = m_sources.insideFolder(path);
    if (!inside.isEmpty() && (isPending(inside) || QFileInfo(inside).exists()))
        return placed(inside);
    const QString picture = layoutPicture(nameExt);
    if (!picture.isEmpty())
        return placed(picture);
    // With an empty insideFolder result and no layout picture of that name, the address is refused
    // as leading out of the export folder and stays as written.
    if (inside.isEmpty()) {
        m_sources.refuse(path, uiText(QStringLiteral("die Adresse führt aus dem Exportordner hinaus"),
                                      QStringLiteral("the address leads out of the export folder")));
        return value;
    }
    // A file inside the folder that is missing is noted and still addressed in vok under its
    // lower-case name.
    noteMissing(inside);
    return vokReference(nameExt.toLower());
}

// Rewrites an href holding a local "file:" address to the file's vok reference; the position from
// localAddressAt must not be negative. The text before the address and anything from a following
// single quote, such as the rest of a script call, are kept.
QString FileLocaliser::resolveHref(const QString &value)
{
    const qsizetype p = localAddressAt(value);
    const QString pre = value.left(p);
    // The path after "file:": its authority ("//", "//localhost") is no part of it.
    QString rest = value.mid(p + 5);
    if (rest.startsWith(QLatin1String("//"))) {
        rest.remove(0, 2);
        if (rest.startsWith(QLatin1String("localhost/"), Qt::CaseInsensitive))
            rest.remove(0, 9);
    }
    // The address ends at the first single quote, and that quote and all that follows are appended
    // unchanged as post.
    const qsizetype quote = rest.indexOf(u'\'');
    const QString post = quote >= 0 ? rest.mid(quote) : QString();
    QString path = quote >= 0 ? rest.left(quote) : rest;
    // A web address inside the path leaves the whole href unchanged.
    if (path.contains(QLatin1String("http:")) || path.contains(QLatin1String("https:")))
        return value;
    path = QUrl::fromPercentEncoding(htmlUnescapeAttribute(path).toUtf8());
    // The path is made to begin with "/", so "file:C:/a.jpg" gives "/C:/a.jpg".
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    QString name = fileNameOfPath(path);
    if (name.isEmpty())
        return value;
    // An existing file is copied and registered, and a failed copy leaves the href unchanged.
    if (QFileInfo(path).exists()) {
        name = place(path);
        if (name.isEmpty())
            return value;
        registerOnce(name);
    } else {
        noteMissing(path);
        // A picture keeps its place in vok; of any other file only a copy of an earlier run
        // still serves. Otherwise the address stays, to be taken out and reported with the
        // other local addresses.
        const bool picture = name.contains(QLatin1String("jpg"), Qt::CaseInsensitive) && isBareFileName(name.toLower());
        // A name counts as a picture when "jpg" occurs anywhere in it, in any letter case.
        if (!picture && earlierCopy(name, value) == value)
            return value;
        name = name.toLower();
    }
    // The link works outside the site: the base URL in its complete form (the setting itself
    // only gets its closing "/"); without a base URL it stays relative and the setting as it is.
    const QString base = normalisedBaseUrl(m_options.basisUrl);
    // m_basisUrlNeedsSlash records that the setting lacks its closing "/" and names no file; the
    // setting itself is not changed here.
    if (!base.isEmpty() && !m_options.basisUrl.endsWith(u'/') && !baseUrlNamesFile(m_options.basisUrl))
        m_basisUrlNeedsSlash = true;
    const QString reference = vokReference(name);
    // Inside a popup call, or without a base URL, the reference stays relative ("vok/a.jpg").
    // Otherwise the escaped base goes before it, giving pre + base + "vok/a.jpg" + post.
    const bool relative = pre.contains(QLatin1String("popup")) || base.isEmpty();
    const QString newPath = relative ? reference : htmlEscape(base) + reference;
    return pre + newPath + post;
}

bool FileLocaliser::isPending(const QString &path) const
{
    // Without a batch nothing is pending.
    return m_options.batch && m_options.batch->isPending(path);
}

// Gives source a lower-case name in vok and returns it, or an empty string on failure. It copies
// the file there unless a file of that name with the same content is present. Results are
// remembered per canonical path in m_placedBySource, including empty ones from a refusal, an
// unusable name or a copy error, so such a file is tried only once.
QString FileLocaliser::place(const QString &source)
{
    const QFileInfo info(source);
    // A picture this run puts into vok itself (a navigation picture) is in place already.
    if (isPending(source) && info.absolutePath() == m_vok) {
        const QString name = info.fileName();
        const QString claimed = m_claims.value(name);
        if (name == name.toLower() && (claimed.isEmpty() || claimed == source)) {
            m_claims.insert(name, source);
            m_placedBySource.insert(source, name);
            return name;
        }
    }
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        noteMissing(source);
        return QString();
    }
    const auto known = m_placedBySource.constFind(canonical);
    if (known != m_placedBySource.cend())
        return *known;
    // A source that m_sources has refused is not copied.
    if (!m_sources.refusal(source).isEmpty()) {
        m_placedBySource.insert(canonical, QString());
        return QString();
    }
    const QString lower = info.fileName().toLower();
    if (!isBareFileName(lower)) {
        m_failures << uiText(QStringLiteral("%1: der Dateiname kann nicht verwendet werden."),
                             QStringLiteral("%1: the file name cannot be used."))
                          .arg(source);
        m_placedBySource.insert(canonical, QString());
        return QString();
    }
    const qsizetype dot = lower.lastIndexOf(u'.');
    const QString stem = dot > 0 ? lower.left(dot) : lower;
    const QString ext = dot > 0 ? lower.mid(dot) : QString();
    // Candidate names are the lower-cased name, then the stem with "-2" up to "-9999" before the
    // extension. So "Bild.JPG" tries "bild.jpg", "bild-2.jpg", "bild-3.jpg". A leading dot counts
    // as no extension, so ".htaccess" tries ".htaccess-2".
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? lower : stem + u'-' + QString::number(n) + ext;
        const QString claimed = m_claims.value(candidate);
        // A name claimed in this run is reused only by the same canonical file; any other claimer
        // moves the search to the next number.
        if (!claimed.isEmpty()) {
            if (claimed == canonical)
                return candidate;
            continue;
        }
        const QString target = m_vok + u'/' + candidate;
        const QFileInfo targetInfo(target);
        // A dangling symbolic link counts as taken, so the candidate is skipped rather than
        // written through it.
        if (!targetInfo.exists() && !targetInfo.isSymLink()) {
            QString error;
            // With a batch, the folder and copy are handed to it; otherwise they are made at once.
            // Either way an error message ends the search.
            if (m_options.batch) {
                if (m_options.batch->makeFolder(m_vok, &error))
                    m_options.batch->addCopy(source, target, &error);
            } else {
                QDir().mkpath(m_vok);
                copyFileSafely(source, target, &error);
            }
            if (!error.isEmpty()) {
                m_failures << uiText(QStringLiteral("%1 nach %2: %3"), QStringLiteral("%1 to %2: %3")).arg(source, target, error);
                m_placedBySource.insert(canonical, QString());
                return QString();
            }
            // Copies of files from outside the export folder and the own folders are listed in
            // m_outsideCopies.
            if (!isOwnFile(canonical))
                m_outsideCopies.append({ source, target });
        } else if (!targetInfo.isFile()
                   || (targetInfo.canonicalFilePath() != canonical && !sameFileContent(target, source))) {
            continue; // another file has this name: never overwrite it
        }
        // An existing regular file that is the source itself or has the same content is reused
        // without copying, and the claim keeps the name for this canonical file for the rest of
        // the run.
        m_claims.insert(candidate, canonical);
        m_placedBySource.insert(canonical, candidate);
        return candidate;
    }
    // This failure is not remembered in m_placedBySource, so a later call for the same file
    // searches again.
    m_failures << uiText(QStringLiteral("%1: kein freier Name in %2."), QStringLiteral("%1: no free name in %2."))
                      .arg(source, m_vok);
    return QString();
}

bool FileLocaliser::isOwnFile(const QString &canonicalPath) const
{
    if (isInside(canonicalPath, m_canonicalExport))
        return true;
    for (const QString &f : m_canonicalOwn) {
        if (isInside(canonicalPath, f))
            return true;
    }
    return false;
}

void FileLocaliser::noteMissing(const QString &path)
{
    // Keeps each missing path once, in the order it was first noted.
    if (!m_missing.contains(path))
        m_missing << path;
}

void FileLocaliser::registerOnce(const QString &name)
{
    // Registers each vok file once per localiser, in first-seen order in m_registered, and passes
    // it to registerFile when that callback is set.
    const QString path = m_vok + u'/' + name;
    if (m_registeredSet.contains(path))
        return;
    m_registeredSet.insert(path, true);
    m_registered << path;
    if (registerFile)
        registerFile(path);
}
