#include "localaddresses.h"

#include "htmlescape.h"
#include "htmltokens.h"
#include "scripttext.h"
#include "uilanguage.h"
#include "exporttext.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>


using namespace ExportText;

namespace {

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiLetterOrDigit(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

// value as a browser reads an address: C0 controls and spaces at both ends removed, tabs and
// line breaks removed everywhere.
QString addressAsRead(QStringView value)
{
    qsizetype b = 0;
    qsizetype e = value.size();
    while (b < e && value.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && value.at(e - 1).unicode() <= 0x20)
        --e;
    QString out;
    out.reserve(e - b);
    for (qsizetype i = b; i < e; ++i)
        if (const QChar c = value.at(i); c != u'\t' && c != u'\n' && c != u'\r')
            out += c;
    return out;
}

bool startsWithWord(QStringView text, QLatin1StringView word)
{
    return text.size() >= word.size() && text.first(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Whether text from its start is a written-out path of this computer: "file:" with a path
// ("file:///C:/…", "file:\\…", "file:C:…"), a drive path ("C:\…", "C:/…") or a UNC path
// ("\\server\…"). "file:" alone, or followed by a blank, is a word.
bool beginsLocalPath(QStringView t)
{
    if (startsWithWord(t, QLatin1StringView("file:")) && t.size() > 5) {
        const QChar c = t.at(5);
        return c == u'/' || c == u'\\' || (isAsciiLetter(c) && t.size() > 6 && (t.at(6) == u':' || t.at(6) == u'|'));
    }
    if (t.size() >= 3 && isAsciiLetter(t.at(0)) && t.at(1) == u':' && (t.at(2) == u'\\' || t.at(2) == u'/'))
        return true;
    return t.size() >= 4 && t.at(0) == u'\\' && t.at(1) == u'\\' && isAsciiLetterOrDigit(t.at(2))
        && t.indexOf(u'\\', 3) > 0;
}

// Whether name is one of names, without regard to ASCII letter case.
template <std::size_t N>
bool isOneOf(QStringView name, const QLatin1StringView (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [&](QLatin1StringView n) { return name.compare(n, Qt::CaseInsensitive) == 0; });
}

// The attributes whose values a browser reads as addresses (lists of them for srcset, ping
// and archive).
bool isAddressAttribute(QStringView name)
{
    static const QLatin1StringView names[] = {
        QLatin1StringView("href"),       QLatin1StringView("src"),        QLatin1StringView("srcset"),
        QLatin1StringView("action"),     QLatin1StringView("formaction"), QLatin1StringView("poster"),
        QLatin1StringView("background"), QLatin1StringView("data"),       QLatin1StringView("cite"),
        QLatin1StringView("longdesc"),   QLatin1StringView("ping"),       QLatin1StringView("xlink:href"),
        QLatin1StringView("lowsrc"),     QLatin1StringView("dynsrc"),     QLatin1StringView("codebase"),
        QLatin1StringView("archive"),    QLatin1StringView("usemap"),     QLatin1StringView("manifest"),
        QLatin1StringView("imagesrcset"), QLatin1StringView("profile"),   QLatin1StringView("classid"),
    };
    return isOneOf(name, names);
}

bool isListAttribute(QStringView name)
{
    return name.compare(QLatin1StringView("srcset"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1StringView("imagesrcset"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1StringView("ping"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1StringView("archive"), Qt::CaseInsensitive) == 0;
}

// A text that may hold a local address in some written form ("file:", "&#102;ile:",
// "file&colon;", "fi\tle:", "C:\", "C:/", "\\server", "\66 ile:"): it holds a reference, a
// backslash, a drive's colon before a slash, or the letters of "file" in any case with tabs
// and line breaks between them. One pass over the text; false for most pages.
bool mayHoldLocalAddress(QStringView text)
{
    static constexpr char16_t word[] = u"file";
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    auto beginsOneAt = [&](qsizetype i) {
        if (s[i] == u'&')
            return i + 1 < n && (s[i + 1] == u'#' || s[i + 1] == u'c' || s[i + 1] == u'T' || s[i + 1] == u'N');
        if (s[i] == u'\\')
            return true;
        if (s[i] == u':')
            return i >= 1 && isAsciiLetter(QChar(s[i - 1])) && (i < 2 || !isAsciiLetterOrDigit(QChar(s[i - 2])));
        qsizetype j = i + 1;
        int matched = 1;
        while (j < n && matched < 4) {
            const char16_t d = s[j];
            if (d == u'\t' || d == u'\n' || d == u'\r') {
                ++j;
                continue;
            }
            if ((d | 0x20) != word[matched])
                break;
            ++matched;
            ++j;
        }
        return matched == 4;
    };
    // Where one may begin: "&", a backslash, ":" before "/", or "f" in any case before "i" in
    // any case or a tab or line break.
    auto mayBeginAt = [](const char16_t *at) {
        const char16_t next = at[1];
        return unsigned(at[0] == u'&') | unsigned(at[0] == u'\\') | (unsigned(at[0] == u':') & unsigned(next == u'/'))
            | (unsigned((at[0] | 0x20) == u'f')
               & (unsigned((next | 0x20) == u'i') | unsigned(next == u'\t') | unsigned(next == u'\n')
                  | unsigned(next == u'\r')));
    };
    for (qsizetype i = 0; i < n; ++i) {
        i = skipSixteens(s, i, n, mayBeginAt);
        if (i < n && (s[i] == u'&' || s[i] == u'\\' || s[i] == u':' || (s[i] | 0x20) == u'f') && beginsOneAt(i))
            return true;
    }
    return false;
}

// The text of a string of the style language with its escapes decoded ("\66 ile:" is "file:").
QString decodeStyleEscapes(const QString &value)
{
    if (!value.contains(u'\\'))
        return value;
    QString plain;
    for (qsizetype k = 0; k < value.size(); ++k) {
        if (value.at(k) != u'\\' || k + 1 >= value.size()) {
            plain += value.at(k);
            continue;
        }
        qsizetype h = k + 1;
        uint code = 0;
        while (h < value.size() && h < k + 7) {
            const char16_t u = value.at(h).unicode();
            const int hex = (u >= u'0' && u <= u'9') ? u - u'0'
                : (u >= u'a' && u <= u'f')           ? u - u'a' + 10
                : (u >= u'A' && u <= u'F')           ? u - u'A' + 10
                                                     : -1;
            if (hex < 0)
                break;
            code = code * 16 + uint(hex);
            ++h;
        }
        if (h == k + 1) {
            plain += value.at(h);
            k = h;
            continue;
        }
        if (h < value.size() && value.at(h).isSpace())
            ++h;
        const char32_t c32 = code > 0 && code <= 0x10FFFF ? char32_t(code) : 0xFFFD;
        plain += QString::fromUcs4(&c32, 1);
        k = h - 1;
    }
    return plain;
}

// Whether a string of a script or a style sheet, as a whole, is a local address.
bool isLocalPathText(QStringView decoded) { return beginsLocalPath(addressAsRead(decoded)); }

} // namespace

bool holdsLocalAddress(QStringView value)
{
    const QString address = addressAsRead(value);
    return startsWithWord(address, QLatin1StringView("file:")) || beginsLocalPath(address);
}

bool isLocalAttributeValue(QStringView name, QStringView value)
{
    if (isListAttribute(name)) {
        // Candidates separated by commas (srcset) or blanks; each begins with its address.
        for (const QStringView part : value.tokenize(u',')) {
            for (const QStringView word : part.trimmed().tokenize(u' ', Qt::SkipEmptyParts))
                if (holdsLocalAddress(word))
                    return true;
        }
        return holdsLocalAddress(value);
    }
    if (isAddressAttribute(name))
        return holdsLocalAddress(value);
    // Any other value only when it is one written out as a whole.
    return isLocalPathText(value);
}

namespace {
// A range of a text that is emptied (its replacement written instead) because it holds the
// local addresses addresses.
struct Drop
{
    qsizetype begin;
    qsizetype end;
    QString replacement;
    QStringList addresses;
};

QString withDrops(QStringView text, const QList<Drop> &drops, qsizetype offset = 0)
{
    QList<Cut> cuts;
    cuts.reserve(drops.size());
    for (const Drop &d : drops)
        cuts.append({ d.begin - offset, d.end - offset, d.replacement });
    return applyCuts(text, cuts);
}

QStringList addressesOf(const QList<Drop> &drops)
{
    QStringList out;
    for (const Drop &d : drops)
        out += d.addresses;
    return out;
}

// The url() and strings of a style sheet text css (placed at offset of a page) that are local
// addresses, added to drops.
void styleDrops(QStringView css, qsizetype offset, QList<Drop> &drops)
{
    if (!mayHoldLocalAddress(css))
        return;
    const qsizetype n = css.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < n && css.at(i + 1) == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        qsizetype begin = -1;
        qsizetype end = -1;
        bool inUrl = false;
        if (c == u'"' || c == u'\'') {
            begin = i + 1;
            end = begin;
            while (end < n && css.at(end) != c && css.at(end) != u'\n') {
                if (css.at(end) == u'\\')
                    ++end;
                ++end;
            }
            i = qMin(end, n);
            // A string that is the argument of url() is an address.
            qsizetype b = begin - 2;
            while (b >= 0 && css.at(b).isSpace())
                --b;
            inUrl = b >= 3 && css.at(b) == u'(' && QStringView(css).mid(b - 3, 3).compare(u"url", Qt::CaseInsensitive) == 0;
        } else if ((c == u'u' || c == u'U') && css.mid(i, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0
                   && (i == 0 || !(css.at(i - 1).isLetterOrNumber() || css.at(i - 1) == u'-'))) {
            qsizetype j = i + 4;
            while (j < n && css.at(j).isSpace())
                ++j;
            if (j < n && (css.at(j) == u'"' || css.at(j) == u'\''))
                continue; // a string, read as one next
            begin = j;
            end = css.indexOf(u')', j);
            if (end < 0)
                end = n;
            i = end;
            inUrl = true;
        }
        if (begin < 0)
            continue;
        end = qMin(end, n);
        const QString value = decodeStyleEscapes(css.mid(begin, end - begin).toString()).trimmed();
        if (inUrl ? holdsLocalAddress(value) : isLocalPathText(value))
            drops.append({ offset + begin, offset + end, QString(), { value } });
    }
}
}

QStringList dropLocalStyleAddresses(QString &css)
{
    QList<Drop> drops;
    styleDrops(css, 0, drops);
    if (drops.isEmpty())
        return {};
    css = withDrops(css, drops);
    return addressesOf(drops);
}

namespace {
// The end of the address that begins at at: up to a blank, a quote, "<", ">", "(" or ")".
qsizetype addressEnd(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && !text.at(end).isSpace() && !QStringView(u"\"'`<>()").contains(text.at(end)))
        ++end;
    return end;
}
}

qsizetype localAddressAt(QStringView text, qsizetype from)
{
    static const QString scheme = QStringLiteral("file:");
    for (qsizetype at = text.indexOf(scheme, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(scheme, at + 1, Qt::CaseInsensitive)) {
        // "file:" as a scheme, not the end of a word ("Profile:"), with a path after it.
        if (at > 0) {
            const QChar before = text.at(at - 1);
            if (before.isLetterOrNumber() || before == u'+' || before == u'-' || before == u'.')
                continue;
        }
        if (beginsLocalPath(text.mid(at, addressEnd(text, at) - at)))
            return at;
    }
    return -1;
}

QStringList localAddressesIn(QStringView text)
{
    QStringList found;
    for (qsizetype at = localAddressAt(text); at >= 0; at = localAddressAt(text, at + 1))
        found << text.mid(at, addressEnd(text, at) - at).toString();
    return found;
}

QList<std::pair<qsizetype, qsizetype>> serverCodeRanges(QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const qsizetype n = text.size();
    auto find = [&](QLatin1StringView what, qsizetype from) {
        const qsizetype at = text.indexOf(what, from);
        return at < 0 ? n : at + what.size();
    };
    // The end of PHP code that begins at i: its first "?>" outside strings and block comments
    // (a line comment ends at it too), or the text's end.
    auto phpEnd = [&](qsizetype i) {
        while (i < n) {
            const QChar c = text.at(i);
            const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
            if (c == u'?' && next == u'>')
                return i + 2;
            if (c == u'\'' || c == u'"' || c == u'`') {
                for (++i; i < n && text.at(i) != c; ++i)
                    if (text.at(i) == u'\\')
                        ++i;
                ++i;
            } else if ((c == u'/' && next == u'/') || (c == u'#' && next != u'[')) {
                while (i < n && text.at(i) != u'\n' && !(text.at(i) == u'?' && i + 1 < n && text.at(i + 1) == u'>'))
                    ++i;
            } else if (c == u'/' && next == u'*') {
                const qsizetype end = text.indexOf(QLatin1StringView("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            } else if (c == u'<' && text.mid(i, 3) == u"<<<") {
                // A heredoc or nowdoc: up to a line that starts with its name (blanks before it).
                qsizetype j = i + 3;
                while (j < n && (text.at(j) == u' ' || text.at(j) == u'\t'))
                    ++j;
                if (j < n && (text.at(j) == u'\'' || text.at(j) == u'"'))
                    ++j;
                const qsizetype nameBegin = j;
                while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
                    ++j;
                const QStringView name = text.mid(nameBegin, j - nameBegin);
                i = j;
                if (name.isEmpty())
                    continue;
                for (qsizetype line = text.indexOf(u'\n', j); line >= 0; line = text.indexOf(u'\n', line + 1)) {
                    qsizetype k = line + 1;
                    while (k < n && (text.at(k) == u' ' || text.at(k) == u'\t'))
                        ++k;
                    if (text.mid(k, name.size()) == name
                        && (k + name.size() >= n || !(text.at(k + name.size()).isLetterOrNumber() || text.at(k + name.size()) == u'_'))) {
                        i = k + name.size();
                        break;
                    }
                    i = n;
                }
            } else {
                ++i;
            }
        }
        return n;
    };
    // A tag of a server language that a browser would read as markup (<cfset …>, <jsp:…>):
    // up to its first ">" outside quotes.
    auto tagEnd = [&](qsizetype i) {
        QChar quote;
        for (; i < n; ++i) {
            const QChar c = text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return i + 1;
            }
        }
        return n;
    };
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < n; i = text.indexOf(u'<', i)) {
        const QStringView at = text.mid(i);
        qsizetype end = -1;
        if (at.startsWith(u"<?")) {
            // Other processing instructions (<?xml …?>, an office document's
            // <?xml:namespace … />) are no code: a browser and PHP alike read them as markup.
            const bool php = startsWithWord(at.mid(2), QLatin1StringView("php")) || at.mid(2).startsWith(u'=')
                || (at.size() > 2 && (at.at(2).isSpace()));
            if (php)
                end = phpEnd(i + 2);
        } else if (at.startsWith(u"<%")) {
            end = find(QLatin1StringView("%>"), i + 2);
        } else if (at.startsWith(u"<!--#")) {
            end = find(QLatin1StringView("-->"), i + 5);
        } else if ((startsWithWord(at, QLatin1StringView("<cf")) && at.size() > 3 && isAsciiLetter(at.at(3)))
                   || (startsWithWord(at, QLatin1StringView("</cf")) && at.size() > 4 && isAsciiLetter(at.at(4)))
                   || startsWithWord(at, QLatin1StringView("<jsp:")) || startsWithWord(at, QLatin1StringView("</jsp:"))) {
            end = tagEnd(i + 1);
        }
        if (end < 0) {
            ++i;
            continue;
        }
        ranges.append({ i, end });
        i = end;
    }
    return ranges;
}

namespace {
bool overlapsAny(qsizetype begin, qsizetype end, const QList<std::pair<qsizetype, qsizetype>> &ranges)
{
    for (const auto &[b, e] : ranges)
        if (begin < e && b < end)
            return true;
    return false;
}

// html with its server code written as blanks (same length, so positions carry over), so that
// its reading as markup never reaches into the code.
QString withoutServerCode(const QString &html, const QList<std::pair<qsizetype, qsizetype>> &ranges)
{
    QString masked = html;
    for (const auto &[b, e] : ranges)
        for (qsizetype k = b; k < e; ++k)
            masked[k] = u' ';
    return masked;
}

}

namespace {
// The strings and comments of a script (placed at offset of a page) that are or hold local
// addresses, added to drops; the local addresses the rest of it holds added to *kept.
void scriptDrops(QStringView script, qsizetype offset, QList<Drop> &drops, QStringList *kept)
{
    if (!mayHoldLocalAddress(script))
        return;
    const qsizetype first = drops.size();
    ScriptText::read(script, [&](ScriptText::Part part, qsizetype begin, qsizetype end) {
        const QStringView text = script.mid(begin, end - begin);
        if (part == ScriptText::Part::String || part == ScriptText::Part::Template
            || part == ScriptText::Part::TaggedTemplate) {
            // A string that as a whole is a local address.
            const QString value = ScriptText::decodeEscapes(text);
            if (isLocalPathText(value))
                drops.append({ offset + begin, offset + end, QString(), { value.trimmed() } });
        } else if (part == ScriptText::Part::Comment) {
            if (const QStringList found = localAddressesIn(text); !found.isEmpty())
                drops.append({ offset + begin, offset + end, QString(), found });
        }
    });
    if (kept)
        *kept += localAddressesIn(withDrops(script, drops.mid(first), offset));
}
}

QStringList dropLocalScriptAddresses(QString &script, QStringList *kept)
{
    QList<Drop> drops;
    scriptDrops(script, 0, drops, kept);
    if (drops.isEmpty())
        return {};
    script = withDrops(script, drops);
    return addressesOf(drops);
}

QStringList localAttributeAddresses(QStringView name, const QString &value)
{
    if (isLocalAttributeValue(name, value))
        return { value };
    QList<Drop> drops;
    if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
        styleDrops(value, 0, drops);
        return addressesOf(drops);
    }
    const bool handler = name.size() > 2 && name.first(2).compare(u"on", Qt::CaseInsensitive) == 0;
    const QString asRead = addressAsRead(value);
    const bool scriptAddress = isAddressAttribute(name)
        && (startsWithWord(asRead, QLatin1StringView("javascript:")) || startsWithWord(asRead, QLatin1StringView("vbscript:")));
    if (handler || scriptAddress)
        scriptDrops(scriptAddress ? QStringView(asRead).mid(asRead.indexOf(u':') + 1) : QStringView(value), 0, drops, nullptr);
    return addressesOf(drops);
}

QStringList dropLocalAddresses(QString &html, QStringList *inScripts)
{
    if (!mayHoldLocalAddress(html))
        return {};
    // Server code is never changed: the local addresses it holds are reported.
    const QList<std::pair<qsizetype, qsizetype>> server = serverCodeRanges(html);
    for (const auto &[b, e] : server)
        if (inScripts)
            *inScripts += localAddressesIn(QStringView(html).mid(b, e - b));
    const QString masked = server.isEmpty() ? QString() : withoutServerCode(html, server);
    const QString &read = server.isEmpty() ? html : masked;
    QList<Drop> drops;
    HtmlTokens::scan(read, [&](const HtmlTokens::Token &t) {
        const QStringView text = QStringView(read).mid(t.begin, t.end - t.begin);
        if (t.kind == HtmlTokens::Kind::Comment) {
            // A comment with a local address (the picture data of a pasted office document)
            // shows nothing in any browser: it goes as a whole.
            if (const QStringList found = localAddressesIn(text); !found.isEmpty())
                drops.append({ t.begin, t.end, QString(), found });
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText && HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("script"))) {
            scriptDrops(text, t.begin, drops, inScripts);
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText && HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("style"))) {
            styleDrops(text, t.begin, drops);
            return;
        }
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            if (!a.hasValue || a.valueEnd == a.valueBegin)
                continue;
            const QStringView raw = QStringView(read).mid(a.valueBegin, a.valueEnd - a.valueBegin);
            if (!mayHoldLocalAddress(raw))
                continue;
            const QStringList found = localAttributeAddresses(QStringView(read).mid(a.nameBegin, a.nameEnd - a.nameBegin),
                                                              HtmlTokens::decodeReferences(raw));
            // An unquoted value leaves two quotes, so that the attribute stays an empty one.
            if (!found.isEmpty())
                drops.append({ a.valueBegin, a.valueEnd, a.quote ? QString() : QStringLiteral("\"\""), found });
        }
    });
    QStringList dropped;
    QList<Drop> made;
    for (Drop &d : drops) {
        // A range that reaches into server code (a comment around it) stays: it is reported.
        if (overlapsAny(d.begin, d.end, server)) {
            if (inScripts)
                *inScripts += d.addresses;
            continue;
        }
        dropped += d.addresses;
        made.append(std::move(d));
    }
    if (!made.isEmpty())
        html = withDrops(html, made);
    return dropped;
}

namespace {
// The address value resolved against base as a browser resolves it; std::nullopt for an
// address that the base does not concern (one with a scheme, or a network path "//host/…").
std::optional<QString> resolvedAgainst(const QUrl &base, const QString &value)
{
    const QString address = addressAsRead(value);
    const QUrl relative(address);
    if (!relative.isValid() || !relative.isRelative() || address.startsWith(QLatin1String("//")))
        return std::nullopt;
    return base.resolved(relative).toString(QUrl::FullyEncoded).replace(u'\'', QLatin1String("%27"));
}

// A srcset (candidates: an address, then descriptors up to a comma) with each address resolved.
QString resolvedSrcset(const QUrl &base, const QString &value)
{
    QString out;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype start = i;
        while (i < n && (value.at(i).isSpace() || value.at(i) == u','))
            ++i;
        out += QStringView(value).mid(start, i - start);
        start = i;
        while (i < n && !value.at(i).isSpace())
            ++i;
        qsizetype urlEnd = i;
        while (urlEnd > start && value.at(urlEnd - 1) == u',')
            --urlEnd;
        const QString url = value.mid(start, urlEnd - start);
        out += resolvedAgainst(base, url).value_or(url);
        out += QStringView(value).mid(urlEnd, i - urlEnd);
        if (urlEnd < i)
            continue; // the candidate ended with its address
        start = i;
        int parens = 0;
        while (i < n && (parens > 0 || value.at(i) != u',')) {
            if (value.at(i) == u'(')
                ++parens;
            else if (value.at(i) == u')' && parens > 0)
                --parens;
            ++i;
        }
        out += QStringView(value).mid(start, i - start);
    }
    return out;
}

// A style sheet text with the address of each url() resolved.
QString resolvedStyle(const QUrl &base, const QString &css)
{
    QList<Cut> cuts;
    const qsizetype n = css.size();
    for (qsizetype i = css.indexOf(QLatin1String("url("), 0, Qt::CaseInsensitive); i >= 0;
         i = css.indexOf(QLatin1String("url("), i + 4, Qt::CaseInsensitive)) {
        if (i > 0 && (css.at(i - 1).isLetterOrNumber() || css.at(i - 1) == u'-' || css.at(i - 1) == u'\\'))
            continue;
        qsizetype b = i + 4;
        while (b < n && css.at(b).isSpace())
            ++b;
        QChar quote;
        if (b < n && (css.at(b) == u'"' || css.at(b) == u'\''))
            quote = css.at(b++);
        qsizetype e = b;
        while (e < n && (quote.isNull() ? css.at(e) != u')' && !css.at(e).isSpace() : css.at(e) != quote)) {
            if (css.at(e) == u'\\')
                ++e;
            ++e;
        }
        e = qMin(e, n);
        const QString value = css.mid(b, e - b);
        if (value.contains(u'\\'))
            continue; // escapes of the style language: left as written
        if (const std::optional<QString> resolved = resolvedAgainst(base, value))
            cuts.append({ b, e, quote.isNull() ? QString(*resolved).replace(u'(', QLatin1String("%28")).replace(u')', QLatin1String("%29")) : *resolved });
    }
    return cuts.isEmpty() ? css : applyCuts(css, cuts);
}

// The content of a meta refresh ("5; url=seite.htm") with its address resolved.
QString resolvedRefresh(const QUrl &base, const QString &content)
{
    static const QRegularExpression address(QStringLiteral("^(\\s*[\\d.]*\\s*[;,]?\\s*(?:url\\s*=\\s*)?)(['\"]?)([^'\"]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = address.match(content);
    if (!m.hasMatch() || m.capturedLength(3) == 0 || m.capturedLength(1) == 0)
        return content;
    const std::optional<QString> resolved = resolvedAgainst(base, m.captured(3).trimmed());
    if (!resolved)
        return content;
    return m.captured(1) + m.captured(2) + *resolved + content.mid(m.capturedEnd(3));
}

// The single addresses a base moves: every address attribute but the lists (read apart) and
// those that name no place to go (a map's name, an object's class, a head's profile).
bool isBaseResolvedAttribute(QStringView name)
{
    static const QLatin1StringView noPlace[] = { QLatin1StringView("usemap"), QLatin1StringView("classid"),
                                                 QLatin1StringView("profile") };
    return isAddressAttribute(name) && !isListAttribute(name) && !isOneOf(name, noPlace);
}
}

std::optional<QString> applyPageBase(QString &html)
{
    if (!HtmlTokens::holdsTagText(html, QLatin1StringView("base")))
        return std::nullopt;
    // Server code is never changed: it is read as blanks.
    const QList<std::pair<qsizetype, qsizetype>> server = serverCodeRanges(html);
    const QString masked = server.isEmpty() ? QString() : withoutServerCode(html, server);
    const QString &read = server.isEmpty() ? html : masked;
    auto valueOf = [&](const HtmlTokens::Attribute &a) {
        return HtmlTokens::decodeReferences(QStringView(read).mid(a.valueBegin, a.valueEnd - a.valueBegin));
    };
    auto nameOf = [&](const HtmlTokens::Attribute &a) { return QStringView(read).mid(a.nameBegin, a.nameEnd - a.nameBegin); };
    // The bases: the first with an href sets the base address, the first with a target the
    // links' default target. Bases in a template's contents are inert; in a noscript's contents
    // they are text to a browser that runs scripts. Both are left to the others' reading.
    QList<Cut> bases;
    std::optional<QString> href;
    std::optional<QString> target;
    int templates = 0;
    bool inNoscript = false;
    HtmlTokens::scan(read, [&](const HtmlTokens::Token &t) {
        const bool start = t.kind == HtmlTokens::Kind::StartTag;
        if (t.kind == HtmlTokens::Kind::EndTag || start) {
            if (HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("template")))
                templates = qMax(0, templates + (start ? 1 : -1));
            else if (HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("noscript")))
                inNoscript = start;
        }
        if (!start || !HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("base")) || templates > 0)
            return;
        bases.append({ t.begin, t.end, QString() });
        if (inNoscript)
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            if (!href && nameOf(a).compare(u"href", Qt::CaseInsensitive) == 0)
                href = valueOf(a);
            if (!target && nameOf(a).compare(u"target", Qt::CaseInsensitive) == 0)
                target = valueOf(a).trimmed();
        }
    });
    if (bases.isEmpty())
        return std::nullopt;
    // A base address a browser takes: one that is an address, neither a script nor data.
    const QString baseHref = addressAsRead(href.value_or(QString()));
    const QUrl baseUrl(baseHref);
    const bool apply = !baseHref.isEmpty() && baseUrl.isValid() && !startsWithWord(baseHref, QLatin1StringView("javascript:"))
        && !startsWithWord(baseHref, QLatin1StringView("data:"));
    const bool aim = target && !target->isEmpty();
    QList<Cut> cuts = bases;
    if (apply || aim) {
        auto attributeValue = [](const HtmlTokens::Attribute &a, const QString &value) {
            return a.quote ? htmlEscape(value) : QLatin1Char('"') + htmlEscape(value) + QLatin1Char('"');
        };
        HtmlTokens::scan(read, [&](const HtmlTokens::Token &t) {
            if (apply && t.kind == HtmlTokens::Kind::RawText && HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("style"))) {
                const QString css = read.mid(t.begin, t.end - t.begin);
                if (const QString resolved = resolvedStyle(baseUrl, css); resolved != css)
                    cuts.append({ t.begin, t.end, resolved });
                return;
            }
            if (t.kind != HtmlTokens::Kind::StartTag || HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("base")))
                return;
            bool hasTarget = false;
            bool refresh = false;
            for (const HtmlTokens::Attribute &a : t.attributes) {
                if (nameOf(a).compare(u"target", Qt::CaseInsensitive) == 0)
                    hasTarget = true;
                if (nameOf(a).compare(u"http-equiv", Qt::CaseInsensitive) == 0
                    && valueOf(a).trimmed().compare(QLatin1StringView("refresh"), Qt::CaseInsensitive) == 0)
                    refresh = true;
            }
            for (const HtmlTokens::Attribute &a : t.attributes) {
                if (!apply || !a.hasValue)
                    continue;
                const QStringView name = nameOf(a);
                const QString value = valueOf(a);
                QString resolved = value;
                if (isBaseResolvedAttribute(name)) {
                    resolved = resolvedAgainst(baseUrl, value).value_or(value);
                } else if (name.compare(u"srcset", Qt::CaseInsensitive) == 0 || name.compare(u"imagesrcset", Qt::CaseInsensitive) == 0) {
                    resolved = resolvedSrcset(baseUrl, value);
                } else if (name.compare(u"ping", Qt::CaseInsensitive) == 0 || name.compare(u"archive", Qt::CaseInsensitive) == 0) {
                    QStringList parts;
                    for (const QString &p : value.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
                        parts << resolvedAgainst(baseUrl, p).value_or(p);
                    resolved = parts.join(u' ');
                } else if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
                    resolved = resolvedStyle(baseUrl, value);
                } else if (refresh && name.compare(u"content", Qt::CaseInsensitive) == 0) {
                    resolved = resolvedRefresh(baseUrl, value);
                }
                if (resolved != value)
                    cuts.append({ a.valueBegin, a.valueEnd, attributeValue(a, resolved) });
            }
            // Links and forms without a target of their own take the base's.
            if (aim && !hasTarget
                && (HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("a"))
                    || HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("area"))
                    || HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("form"))))
                cuts.append({ t.end - 1, t.end - 1, QStringLiteral(" target=\"") + htmlEscape(*target) + u'"' });
        });
    }
    // Nothing inside server code changes.
    cuts.removeIf([&](const Cut &c) { return overlapsAny(c.begin, qMax(c.end, c.begin + 1), server); });
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.begin < b.begin || (a.begin == b.begin && a.end < b.end); });
    html = applyCuts(html, cuts);
    if (!apply)
        return std::nullopt;
    return href;
}

QString pageBaseDropped(const QString &href)
{
    return uiText(QStringLiteral("Die Basisadresse „%1“ der Seite (<base>) wurde entfernt; die relativen Adressen der "
                                 "Seite gehen weiter von ihr aus."),
                  QStringLiteral("The page's base address “%1” (<base>) was removed; the page's relative addresses "
                                 "still start from it."))
        .arg(href);
}

QString localAddressDropped(const QString &value)
{
    return uiText(QStringLiteral("%1 ist eine Datei dieses Rechners, die nicht als Bild nach vok kopiert werden kann; "
                                 "das Element hat diese Adresse nicht mehr."),
                  QStringLiteral("%1 is a file on this computer that cannot be copied to vok as a picture; the "
                                 "element no longer has this address."))
        .arg(value);
}

QString localAddressInScript(const QString &value)
{
    return uiText(QStringLiteral("Ein Skript der Seite enthält die Adresse %1 einer Datei dieses Rechners."),
                  QStringLiteral("A script of the page holds the address %1 of a file on this computer."))
        .arg(value);
}

// ---- CopySources ----

CopySources::CopySources(const QString &folder)
    : m_folder(QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath())),
      m_canonicalFolder(canonicalFolderOf(m_folder))
{
}

QString CopySources::insideFolder(const QString &relative) const
{
    QString rel = relative;
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    const QString path = QDir::cleanPath(m_folder + u'/' + rel);
    if (!path.startsWith(m_folder + u'/'))
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !canonical.startsWith(m_canonicalFolder + u'/'))
        return QString();
    return path;
}

bool CopySources::isInside(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(m_folder + u'/') && !clean.startsWith(m_canonicalFolder + u'/'))
        return false;
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() || canonical.startsWith(m_canonicalFolder + u'/');
}

QString CopySources::refusal(const QString &sourcePath)
{
    const QFileInfo info(sourcePath);
    if (!info.exists())
        return QString();
    const QString canonical = info.canonicalFilePath();
    if (const auto it = m_checked.constFind(canonical); it != m_checked.cend())
        return *it;
    QString reason;
    if (!info.isFile()) {
        reason = uiText(QStringLiteral("keine gewöhnliche Datei"), QStringLiteral("no ordinary file"));
    } else {
        // The content decides, never the name: a text file called "x.jpg" is no picture.
        QImageReader reader(canonical);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            reason = uiText(QStringLiteral("kein Bild"), QStringLiteral("no picture"));
    }
    m_checked.insert(canonical, reason);
    if (!reason.isEmpty())
        refuse(sourcePath, reason);
    return reason;
}

void CopySources::refuse(const QString &sourcePath, const QString &reason)
{
    const QString canonical = QFileInfo(sourcePath).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(sourcePath) : canonical;
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    m_refused.append({ sourcePath, reason });
}

QList<CopySources::Refused> CopySources::takeRefused()
{
    const QList<Refused> out = m_refused.mid(m_taken);
    m_taken = m_refused.size();
    return out;
}

