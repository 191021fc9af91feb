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
#include <tuple>


using namespace ExportText;

namespace {

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiLetterOrDigit(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }
bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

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

bool isPathSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// This user's home folder as a path from the root ("" when it is the root itself).
const QString &ownHomeFolder()
{
    static const QString home = [] {
        const QString h = QDir::cleanPath(QDir::homePath());
        return h == QLatin1String("/") ? QString() : h;
    }();
    return home;
}

// Whether text from its start is a path from the root of a computer's file system that leads
// into a person's own files: inside a home folder ("/home/anna/…", "/root/…", "/Users/anna/…"
// as other systems name it, or wherever this user's home folder is), or on a drive written
// as a "file:" address writes its path ("/C:/…"). A browser reads "\\" as "/". Another path
// from the root ("/impressum.htm", "/lib/x.js", "/home" alone) is an address of the site.
bool beginsRootedLocalPath(QStringView t)
{
    if (t.size() < 3 || !isPathSeparator(t.at(0)) || isPathSeparator(t.at(1)))
        return false;
    if (isAsciiLetter(t.at(1)) && t.size() > 3 && (t.at(2) == u':' || t.at(2) == u'|') && isPathSeparator(t.at(3)))
        return true;
    // The first three parts of the path; a query, a fragment or a blank ends it.
    QStringView parts[3];
    int count = 0;
    qsizetype i = 1;
    while (count < 3) {
        qsizetype j = i;
        while (j < t.size() && !isPathSeparator(t.at(j)) && t.at(j) != u'?' && t.at(j) != u'#' && !t.at(j).isSpace())
            ++j;
        parts[count++] = t.mid(i, j - i);
        if (j >= t.size() || !isPathSeparator(t.at(j)))
            break;
        i = j + 1;
    }
    auto inside = [&](int depth) {
        for (int k = 1; k <= depth; ++k)
            if (k >= count || parts[k].isEmpty())
                return false;
        return true;
    };
    if ((parts[0] == u"home" || parts[0] == u"Users") && inside(2))
        return true;
    if (parts[0] == u"root" && inside(1))
        return true;
    // The places a system mounts drives and cards at, and its folder of temporary files.
    if ((parts[0] == u"media" && inside(2)) || ((parts[0] == u"mnt" || parts[0] == u"tmp") && inside(1))
        || (parts[0] == u"run" && count > 1 && parts[1] == u"media" && inside(2)))
        return true;
    const QString &home = ownHomeFolder();
    if (home.isEmpty() || t.size() <= home.size() + 1 || !isPathSeparator(t.at(home.size())))
        return false;
    for (qsizetype k = 0; k < home.size(); ++k)
        if (t.at(k) != home.at(k) && !(home.at(k) == u'/' && t.at(k) == u'\\'))
            return false;
    return !t.at(home.size() + 1).isSpace() && t.at(home.size() + 1) != u'?' && t.at(home.size() + 1) != u'#';
}

// Whether text from its start is a written-out path of this computer: "file:" with a path
// ("file:///C:/…", "file:\\…", "file:C:…"), a drive path ("C:\…", "C:/…"), a UNC path
// ("\\server\…") or a path from the root into a person's files (beginsRootedLocalPath).
// "file:" alone, followed by a blank, or by nothing but its slashes ("file:///", the scheme
// that a script compares an address with), is a word.
// Whether t begins with a drive and its separator: "C:\\", "C:/", or the separator written
// in escapes of an address ("C:%5C", "C:%2F").
bool beginsDrivePath(QStringView t)
{
    if (t.size() < 3 || !isAsciiLetter(t.at(0)) || t.at(1) != u':')
        return false;
    if (isPathSeparator(t.at(2)))
        return true;
    return t.size() >= 5 && t.at(2) == u'%'
        && (t.mid(3, 2).compare(u"5c", Qt::CaseInsensitive) == 0 || t.mid(3, 2).compare(u"2f", Qt::CaseInsensitive) == 0);
}

// Whether what follows "file:" and its slashes names no file: nothing, or only the local host
// or a drive ("file://localhost/", "file:///C:/"), with which a script compares an address.
bool namesNoFileAfterScheme(QStringView rest)
{
    qsizetype k = 0;
    auto skipSeparators = [&] {
        while (k < rest.size() && isPathSeparator(rest.at(k)))
            ++k;
    };
    skipSeparators();
    if (rest.mid(k, 9).compare(u"localhost", Qt::CaseInsensitive) == 0
        && (k + 9 == rest.size() || isPathSeparator(rest.at(k + 9)))) {
        k += 9;
        skipSeparators();
    }
    if (k + 1 < rest.size() && isAsciiLetter(rest.at(k)) && (rest.at(k + 1) == u':' || rest.at(k + 1) == u'|')
        && (k + 2 == rest.size() || isPathSeparator(rest.at(k + 2)))) {
        k += 2;
        skipSeparators();
    }
    return k >= rest.size();
}

bool beginsLocalPath(QStringView t)
{
    if (startsWithWord(t, QLatin1StringView("file:")) && t.size() > 5) {
        const QChar c = t.at(5);
        if (isPathSeparator(c))
            return !namesNoFileAfterScheme(t.mid(5));
        return isAsciiLetter(c) && t.size() > 6 && (t.at(6) == u':' || t.at(6) == u'|');
    }
    if (beginsRootedLocalPath(t))
        return true;
    if (beginsDrivePath(t))
        return true;
    // A path of the long form of Windows ("\\?\C:\…", "\\?\UNC\server\…", "\\.\C:\…").
    if (t.size() >= 4 && t.at(0) == u'\\' && t.at(1) == u'\\' && (t.at(2) == u'?' || t.at(2) == u'.')
        && t.at(3) == u'\\') {
        const QStringView rest = t.mid(4);
        return beginsDrivePath(rest)
            || (startsWithWord(rest, QLatin1StringView("UNC\\")) && rest.size() > 4 && isAsciiLetterOrDigit(rest.at(4)));
    }
    return t.size() >= 4 && t.at(0) == u'\\' && t.at(1) == u'\\' && isAsciiLetterOrDigit(t.at(2))
        && t.indexOf(u'\\', 3) > 0;
}

// Whether an address (of an address place) is a path relative to the current folder of a
// drive ("C:Bilder\x.jpg"): a drive letter and a colon, then a path holding a backslash.
bool isDriveRelativePath(QStringView t)
{
    if (t.size() < 4 || !isAsciiLetter(t.at(0)) || t.at(1) != u':' || isPathSeparator(t.at(2)) || t.at(2).isSpace())
        return false;
    const qsizetype backslash = t.indexOf(u'\\', 2);
    return backslash > 2;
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
// "file&colon;", "fi\tle:", "C:\", "C:/", "\\server", "\66 ile:", "/home/anna/"): it holds a
// reference, a backslash, a drive's colon before a slash, the letters of "file" in any case
// with tabs and line breaks between them, or a path into a home folder. One pass over the
// text; false for most pages.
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
        if (s[i] == u'/')
            return (i == 0 || s[i - 1] != u'<') && beginsRootedLocalPath(text.mid(i));
        if (s[i] == u'p')
            return i >= 4 && text.mid(i - 4, 5) == u"/tmp/" && beginsRootedLocalPath(text.mid(i - 4));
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
    // Where one may begin: "&", a backslash, ":" before "/" or "%", "f" in any case before "i"
    // in any case or a tab or line break, "/" before the first letter of a home folder's or a
    // mounted drive's path, or the "p/" of "/tmp/" (an end tag's "</t" is none).
    static const char16_t homeLetter = ownHomeFolder().size() > 1 ? ownHomeFolder().at(1).unicode() : u'h';
    auto mayBeginAt = [](const char16_t *at) {
        const char16_t next = at[1];
        return unsigned(at[0] == u'&') | unsigned(at[0] == u'\\')
            | (unsigned(at[0] == u':') & (unsigned(next == u'/') | unsigned(next == u'%')))
            | (unsigned((at[0] | 0x20) == u'f')
               & (unsigned((next | 0x20) == u'i') | unsigned(next == u'\t') | unsigned(next == u'\n')
                  | unsigned(next == u'\r')))
            | (unsigned(at[0] == u'/')
               & (unsigned(next == u'h') | unsigned(next == u'r') | unsigned(next == u'U') | unsigned(next == u'm')
                  | unsigned(next == homeLetter)))
            | (unsigned(at[0] == u'p') & unsigned(next == u'/'));
    };
    // Past the runs of sixteen places where none may begin, then through the sixteen places
    // where one may, one by one.
    for (qsizetype i = 0; i < n;) {
        i = skipSixteens(s, i, n, mayBeginAt);
        for (const qsizetype end = qMin(n, i + 16); i < end; ++i)
            if ((s[i] == u'&' || s[i] == u'\\' || s[i] == u':' || s[i] == u'/' || s[i] == u'p' || (s[i] | 0x20) == u'f')
                && beginsOneAt(i))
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
    if (startsWithWord(address, QLatin1StringView("file:")))
        return true;
    return beginsLocalPath(address) || isDriveRelativePath(address);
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

// text without the comments of the style language ("/*x*/").
QString withoutStyleComments(const QString &text)
{
    QString out = text;
    for (qsizetype at = out.indexOf(QLatin1String("/*")); at >= 0; at = out.indexOf(QLatin1String("/*"), at)) {
        const qsizetype end = out.indexOf(QLatin1String("*/"), at + 2);
        out.remove(at, end < 0 ? out.size() - at : end + 2 - at);
    }
    return out;
}

// Whether the value of a url() (escapes decoded) names a file of this computer: read as an
// address, also with a comment before it taken out ("url(/*x*/file:///…)"), or holding a
// "file:" path anywhere (after a comment, the path of a base put before it).
bool isLocalStyleAddress(const QString &value)
{
    return holdsLocalAddress(value) || localAddressAt(value) >= 0
        || (value.contains(QLatin1String("/*")) && holdsLocalAddress(withoutStyleComments(value)));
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
        } else if ((c == u'u' || c == u'U' || c == u'\\') && (i == 0 || !(css.at(i - 1).isLetterOrNumber() || css.at(i - 1) == u'-'))) {
            // A function's name, its letters written or in escapes ("u\72l(").
            qsizetype nameEnd = i;
            while (nameEnd < n && (css.at(nameEnd).isLetterOrNumber() || css.at(nameEnd) == u'\\')) {
                if (css.at(nameEnd) == u'\\') {
                    ++nameEnd;
                    const qsizetype hexBegin = nameEnd;
                    while (nameEnd < n && nameEnd < hexBegin + 6 && isHexDigit(css.at(nameEnd)))
                        ++nameEnd;
                    if (nameEnd == hexBegin && nameEnd < n)
                        ++nameEnd;
                    else if (nameEnd < n && css.at(nameEnd) == u' ')
                        ++nameEnd;
                } else {
                    ++nameEnd;
                }
            }
            if (nameEnd >= n || css.at(nameEnd) != u'('
                || decodeStyleEscapes(css.mid(i, nameEnd - i).toString()).compare(QLatin1String("url"), Qt::CaseInsensitive) != 0) {
                i = qMax(i, nameEnd - 1);
                continue;
            }
            qsizetype j = nameEnd + 1;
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
        // A path written for Windows ("C:\Users\…") is read with its backslashes as they stand
        // too: read as escapes they would hide it, and publish it whole.
        const QString written = css.mid(begin, end - begin).toString().trimmed();
        const QString value = decodeStyleEscapes(written).trimmed();
        if (inUrl ? isLocalStyleAddress(value) || isLocalStyleAddress(written) : isLocalPathText(value) || isLocalPathText(written))
            drops.append({ offset + begin, offset + end, QString(), { written.contains(u'\\') && !holdsLocalAddress(value) ? written : value } });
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

QStringList dropLocalStyleDeclarations(QString &style)
{
    QList<Drop> drops;
    styleDrops(style, 0, drops);
    if (drops.isEmpty())
        return {};
    // The declarations, separated by ";" outside strings, parentheses and comments; each that
    // holds a local address goes with its ";".
    QList<Drop> declarations;
    const qsizetype n = style.size();
    qsizetype begin = 0;
    int parens = 0;
    QChar quote;
    auto take = [&](qsizetype end) {
        QStringList found;
        for (const Drop &d : std::as_const(drops))
            if (d.begin >= begin && d.end <= end)
                found += d.addresses;
        if (!found.isEmpty())
            declarations.append({ begin, end, QString(), found });
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = style.at(i);
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'/' && i + 1 < n && style.at(i + 1) == u'*') {
            const qsizetype end = style.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u'(') {
            ++parens;
        } else if (c == u')') {
            parens = qMax(0, parens - 1);
        } else if (c == u';' && parens == 0) {
            take(i + 1);
            begin = i + 1;
        }
    }
    if (begin < n)
        take(n);
    style = withDrops(style, declarations);
    return addressesOf(declarations);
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

namespace {

// The kinds of server code a reading looks for.
enum ServerKind : unsigned {
    PhpCode = 1,      // <?php … ?>, <?= … ?>, <? … ?>
    PercentCode = 2,  // <% … %> (ASP, JSP), <%-- … --%>
    IncludeCode = 4,  // <!--# … -->
    CfmlTags = 8,     // <cfset …>, </cfif>
    JspTags = 16,     // <jsp:include …/>
    AllServerKinds = 31,
};

// What of the last piece of server code is still open at the text's end.
enum class OpenCode {
    None,           // every piece ends
    Php,            // PHP code, also in a line comment: "?>" ends it
    PhpComment,     // a /* comment of PHP code
    PhpString,      // a string or heredoc of PHP code: no end can be added without changing it
    PhpHalted,      // __halt_compiler(): what follows is data, never output
    Percent,        // "<%": "%>" ends it
    PercentComment, // "<%--": "--%>" ends it
    Include,        // "<!--#": "-->" ends it
    Tag,            // "<cf…", "<jsp:…": ">" ends it
};

struct ServerCode
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    OpenCode open = OpenCode::None;
    QChar quote; // the quote an open include or tag is inside
    bool jspStart = false; // the open tag is a JSP start tag, which "/>" ends
};

bool isPhpNameCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.unicode() >= 0x80; }

// The end of PHP code that begins at i, read as PHP reads it: its first "?>" outside strings,
// heredocs and block comments (a line comment ends at it too); and what is still open when
// the text ends first. After __halt_compiler PHP reads nothing more: the rest is data.
std::pair<qsizetype, OpenCode> phpEnd(QStringView text, qsizetype i)
{
    static const QLatin1StringView halt("__halt_compiler");
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == u'?' && next == u'>')
            return { i + 2, OpenCode::None };
        if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            for (; j < n && text.at(j) != c; ++j)
                if (text.at(j) == u'\\')
                    ++j;
            if (j >= n)
                return { n, OpenCode::PhpString };
            i = j + 1;
        } else if ((c == u'/' && next == u'/') || (c == u'#' && next != u'[')) {
            while (i < n && text.at(i) != u'\n' && !(text.at(i) == u'?' && i + 1 < n && text.at(i + 1) == u'>'))
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(QLatin1StringView("*/"), i + 2);
            if (end < 0)
                return { n, OpenCode::PhpComment };
            i = end + 2;
        } else if (c == u'<' && text.mid(i, 3) == u"<<<") {
            // A heredoc or nowdoc: up to a line that starts with its name (blanks before it).
            qsizetype j = i + 3;
            while (j < n && (text.at(j) == u' ' || text.at(j) == u'\t'))
                ++j;
            if (j < n && (text.at(j) == u'\'' || text.at(j) == u'"'))
                ++j;
            const qsizetype nameBegin = j;
            while (j < n && isPhpNameCharacter(text.at(j)))
                ++j;
            const QStringView name = text.mid(nameBegin, j - nameBegin);
            i = j;
            if (name.isEmpty())
                continue;
            bool closed = false;
            for (qsizetype line = text.indexOf(u'\n', j); line >= 0 && !closed; line = text.indexOf(u'\n', line + 1)) {
                qsizetype k = line + 1;
                while (k < n && (text.at(k) == u' ' || text.at(k) == u'\t'))
                    ++k;
                if (text.mid(k, name.size()) == name && (k + name.size() >= n || !isPhpNameCharacter(text.at(k + name.size())))) {
                    i = k + name.size();
                    closed = true;
                }
            }
            if (!closed)
                return { n, OpenCode::PhpString };
        } else if (c == u'$') {
            // A variable: its name is no keyword.
            for (++i; i < n && isPhpNameCharacter(text.at(i));)
                ++i;
        } else if (isPhpNameCharacter(c)) {
            qsizetype j = i;
            while (j < n && isPhpNameCharacter(text.at(j)))
                ++j;
            if (j - i == halt.size() && text.mid(i, j - i).compare(halt, Qt::CaseInsensitive) == 0) {
                // A method or constant of that name ("->", "::") is none.
                qsizetype b = i;
                while (b > 0 && text.at(b - 1).isSpace())
                    --b;
                const QStringView before = text.mid(qMax<qsizetype>(0, b - 2), qMin<qsizetype>(2, b));
                if (before != u"->" && before != u"::")
                    return { n, OpenCode::PhpHalted };
            }
            i = j;
        } else {
            ++i;
        }
    }
    return { n, OpenCode::Php };
}

// The server code of text of the kinds (ServerKind) in order, and what of the last is still
// open at the text's end.
ServerCode readServerCode(QStringView text, unsigned kinds)
{
    ServerCode code;
    const qsizetype n = text.size();
    // A tag of a server language that a browser would read as markup (<cfset …>, <jsp:…>):
    // up to its first ">" outside quotes.
    auto tagEnd = [&](qsizetype i) -> qsizetype {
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
        code.open = OpenCode::Tag;
        code.quote = quote;
        return n;
    };
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < n; i = text.indexOf(u'<', i)) {
        const QStringView at = text.mid(i);
        qsizetype end = -1;
        if (at.startsWith(u"<?")) {
            // Other processing instructions (<?xml …?>, an office document's
            // <?xml:namespace … />) are no code: a browser and PHP alike read them as markup.
            // A short tag before a name or a variable ("<?echo", "<?$x") is PHP's with short
            // tags on; "<?xml" stays the XML declaration a browser reads.
            const QChar first = at.size() > 2 ? at.at(2) : QChar();
            const bool php = startsWithWord(at.mid(2), QLatin1StringView("php")) || first == u'=' || first.isSpace()
                || ((isAsciiLetter(first) || first == u'$' || first == u'_')
                    && !startsWithWord(at.mid(2), QLatin1StringView("xml")));
            if (php && (kinds & PhpCode)) {
                OpenCode open;
                std::tie(end, open) = phpEnd(text, i + 2);
                code.open = open;
            }
        } else if (at.startsWith(u"<%") && (kinds & PercentCode)) {
            const bool comment = at.startsWith(u"<%--");
            const QLatin1StringView closer = comment ? QLatin1StringView("--%>") : QLatin1StringView("%>");
            const qsizetype close = text.indexOf(closer, i + (comment ? 4 : 2));
            end = close < 0 ? n : close + closer.size();
            if (close < 0)
                code.open = comment ? OpenCode::PercentComment : OpenCode::Percent;
        } else if (at.startsWith(u"<!--#") && (kinds & IncludeCode)) {
            const qsizetype close = text.indexOf(QLatin1StringView("-->"), i + 5);
            end = close < 0 ? n : close + 3;
            if (close < 0) {
                code.open = OpenCode::Include;
                if (at.count(u'"') % 2 == 1)
                    code.quote = u'"';
            }
        } else if (((kinds & CfmlTags)
                    && ((startsWithWord(at, QLatin1StringView("<cf")) && at.size() > 3 && isAsciiLetter(at.at(3)))
                        || (startsWithWord(at, QLatin1StringView("</cf")) && at.size() > 4 && isAsciiLetter(at.at(4)))))
                   || ((kinds & JspTags)
                       && (startsWithWord(at, QLatin1StringView("<jsp:")) || startsWithWord(at, QLatin1StringView("</jsp:"))))) {
            end = tagEnd(i + 1);
            if (end == n && code.open == OpenCode::Tag)
                code.jspStart = startsWithWord(at, QLatin1StringView("<jsp:"));
        }
        if (end < 0) {
            ++i;
            continue;
        }
        code.ranges.append({ i, end });
        i = end;
    }
    return code;
}

// The kinds of server code a page of the file-name pattern dateiname runs (isServerPage).
unsigned serverKindsOf(QStringView dateiname)
{
    const qsizetype dot = dateiname.lastIndexOf(u'.');
    const QStringView extension = dot < 0 ? QStringView() : dateiname.mid(dot + 1);
    auto is = [&](std::initializer_list<QLatin1StringView> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](QLatin1StringView e) { return extension.compare(e, Qt::CaseInsensitive) == 0; });
    };
    unsigned kinds = 0;
    if (dateiname.contains(QLatin1StringView(".php"), Qt::CaseInsensitive) || is({ QLatin1StringView("phtml") }))
        kinds |= PhpCode;
    const bool asp = dateiname.contains(QLatin1StringView(".asp"), Qt::CaseInsensitive);
    const bool jsp = is({ QLatin1StringView("jsp"), QLatin1StringView("jspx") });
    if (asp || jsp || is({ QLatin1StringView("ascx"), QLatin1StringView("ashx"), QLatin1StringView("asmx") }))
        kinds |= PercentCode;
    if (asp || is({ QLatin1StringView("shtml"), QLatin1StringView("shtm"), QLatin1StringView("stm") }))
        kinds |= IncludeCode;
    if (is({ QLatin1StringView("cfm"), QLatin1StringView("cfml") }))
        kinds |= CfmlTags;
    if (jsp)
        kinds |= JspTags;
    return kinds;
}

// The kinds of server code of a page of the file-name pattern dateiname; every kind when the
// pattern is not known.
unsigned serverKindsOf(std::optional<QStringView> dateiname)
{
    return dateiname ? serverKindsOf(*dateiname) : unsigned(AllServerKinds);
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

// The end tags of the CFML tags that need one ("<cfoutput>", "<cfif …>") that the code of
// text leaves open, innermost first.
QString openCfmlTagsEnd(QStringView text, const QList<std::pair<qsizetype, qsizetype>> &ranges)
{
    static const QLatin1StringView paired[] = {
        QLatin1StringView("cfoutput"), QLatin1StringView("cfif"),      QLatin1StringView("cfloop"),
        QLatin1StringView("cfquery"),  QLatin1StringView("cfsavecontent"), QLatin1StringView("cfmail"),
        QLatin1StringView("cfswitch"), QLatin1StringView("cftry"),     QLatin1StringView("cfform"),
        QLatin1StringView("cfscript"), QLatin1StringView("cftransaction"),
    };
    QStringList open;
    for (const auto &[b, e] : ranges) {
        const QStringView tag = text.mid(b, e - b);
        const bool end = tag.startsWith(u"</");
        if (!tag.startsWith(u"<") || (!end && tag.endsWith(u"/>")))
            continue;
        qsizetype k = end ? 2 : 1;
        const qsizetype nameBegin = k;
        while (k < tag.size() && isAsciiLetterOrDigit(tag.at(k)))
            ++k;
        const QString name = tag.mid(nameBegin, k - nameBegin).toString().toLower();
        if (!isOneOf(name, paired))
            continue;
        if (!end) {
            open.append(name);
        } else if (const qsizetype at = open.lastIndexOf(name); at >= 0) {
            open.resize(at);
        }
    }
    QString closing;
    for (qsizetype k = open.size() - 1; k >= 0; --k)
        closing += QStringLiteral("</") + open.at(k) + u'>';
    return closing;
}

} // namespace

QString openMarkupEnd(QStringView html)
{
    if (!html.contains(u'<'))
        return QString();
    const qsizetype n = html.size();
    HtmlTokens::Kind kind = HtmlTokens::Kind::Text;
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        kind = t.kind;
        begin = t.begin;
        end = t.end;
        nameBegin = t.nameBegin;
        nameEnd = t.nameEnd;
    });
    // The elements whose contents run to their end tag.
    auto endTagOf = [](QStringView name) {
        static const QLatin1StringView raw[] = {
            QLatin1StringView("script"),  QLatin1StringView("style"),    QLatin1StringView("textarea"),
            QLatin1StringView("title"),   QLatin1StringView("xmp"),      QLatin1StringView("iframe"),
            QLatin1StringView("noembed"), QLatin1StringView("noframes"),
        };
        return isOneOf(name, raw) ? QStringLiteral("</") + name.toString().toLower() + u'>' : QString();
    };
    QString closing;
    if (end == n) {
        const QStringView text = html.mid(begin, end - begin);
        switch (kind) {
        case HtmlTokens::Kind::Comment:
            if (text.startsWith(u"<!--")) {
                const bool closed = text == u"<!-->" || text == u"<!--->"
                    || (text.size() >= 7 && (text.endsWith(u"-->") || text.endsWith(u"--!>")));
                if (!closed)
                    closing = QStringLiteral("-->");
            } else if (text.size() > 1
                       && (isAsciiLetter(text.at(1)) || (text.at(1) == u'/' && text.size() > 2 && isAsciiLetter(text.at(2))))) {
                // A tag the text ends in: its quote, its ">" and the end tag of its contents.
                const bool endTag = text.at(1) == u'/';
                qsizetype k = endTag ? 2 : 1;
                while (k < text.size() && !text.at(k).isSpace() && text.at(k) != u'/' && text.at(k) != u'>')
                    ++k;
                const QStringView name = text.mid(endTag ? 2 : 1, k - (endTag ? 2 : 1));
                QChar quote;
                for (; k < text.size(); ++k) {
                    if (!quote.isNull()) {
                        if (text.at(k) == quote)
                            quote = QChar();
                    } else if (text.at(k) == u'=') {
                        qsizetype m = k + 1;
                        while (m < text.size() && text.at(m).isSpace())
                            ++m;
                        if (m < text.size() && (text.at(m) == u'"' || text.at(m) == u'\'')) {
                            quote = text.at(m);
                            k = m;
                        }
                    }
                }
                closing = (quote.isNull() ? QString() : QString(quote)) + u'>' + (endTag ? QString() : endTagOf(name));
            } else if (!text.endsWith(u'>')) {
                closing = QStringLiteral(">");
            }
            break;
        case HtmlTokens::Kind::RawText:
        case HtmlTokens::Kind::RcData:
        case HtmlTokens::Kind::StartTag:
            closing = endTagOf(html.mid(nameBegin, nameEnd - nameBegin));
            break;
        default:
            break;
        }
    }
    // A noscript's contents run to its end tag.
    const QList<std::pair<qsizetype, qsizetype>> noscripts = HtmlTokens::noscriptContents(html);
    if (!noscripts.isEmpty() && noscripts.last().second == n)
        closing += QStringLiteral("</noscript>");
    return closing;
}

QString closeOpenMarkup(QString &html, std::optional<QStringView> dateiname)
{
    const QList<std::pair<qsizetype, qsizetype>> server = readServerCode(html, serverKindsOf(dateiname)).ranges;
    const QString closing = openMarkupEnd(server.isEmpty() ? html : withoutServerCode(html, server));
    html += closing;
    return closing;
}

QList<std::pair<qsizetype, qsizetype>> serverCodeRanges(QStringView text, std::optional<QStringView> dateiname)
{
    return readServerCode(text, serverKindsOf(dateiname)).ranges;
}

ServerCodeEnd serverCodeEnd(QStringView text, QStringView dateiname)
{
    const unsigned kinds = serverKindsOf(dateiname);
    const ServerCode code = readServerCode(text, kinds);
    const QString quote = code.quote.isNull() ? QString() : QString(code.quote);
    // What ends the code, then what ends the page's markup around it (a comment, a tag, a
    // script or style the page leaves open would take the layout after it as its own).
    QString codeEnd;
    switch (code.open) {
    case OpenCode::None:
        break;
    case OpenCode::Php:
        codeEnd = QStringLiteral("\n?>");
        break;
    case OpenCode::PhpComment:
        codeEnd = QStringLiteral("*/\n?>");
        break;
    case OpenCode::Percent:
        codeEnd = QStringLiteral("%>");
        break;
    case OpenCode::PercentComment:
        codeEnd = QStringLiteral("--%>");
        break;
    case OpenCode::Include:
        codeEnd = quote + QStringLiteral(" -->");
        break;
    case OpenCode::Tag:
        // A JSP action without its end tag is an error of the page: it ends itself.
        codeEnd = quote + (code.jspStart ? QStringLiteral("/>") : QStringLiteral(">"));
        break;
    case OpenCode::PhpString:
    case OpenCode::PhpHalted:
        break;
    }
    if (code.open != OpenCode::PhpString && code.open != OpenCode::PhpHalted) {
        if (kinds & CfmlTags)
            codeEnd += openCfmlTagsEnd(text, code.ranges);
        QString masked = withoutServerCode(text.toString(), code.ranges);
        masked += QString(codeEnd.size(), u' ');
        return { codeEnd + openMarkupEnd(masked), QString() };
    }
    switch (code.open) {
    case OpenCode::PhpString:
        return { QString(),
                 uiText(QStringLiteral("Der PHP-Code der Seite endet in einer Zeichenkette, die nicht geschlossen wird; "
                                       "PHP kann die Seite nicht lesen, und das Layout nach ihr wäre Teil der Zeichenkette."),
                        QStringLiteral("The page's PHP code ends inside a string that is never closed; PHP cannot read "
                                       "the page, and the layout after it would be part of the string.")) };
    case OpenCode::PhpHalted:
        return { QString(),
                 uiText(QStringLiteral("Der PHP-Code der Seite hält mit __halt_compiler an: PHP gibt nichts mehr aus, was "
                                       "danach steht, auch das Layout der Seite nicht."),
                        QStringLiteral("The page's PHP code stops at __halt_compiler: PHP outputs nothing that follows, "
                                       "not the page's layout either.")) };
    }
    return {};
}

QString closeServerCode(QString &text, QStringView dateiname)
{
    const ServerCodeEnd end = serverCodeEnd(text, dateiname);
    text += end.closing;
    return end.problem;
}

namespace {
bool overlapsAny(qsizetype begin, qsizetype end, const QList<std::pair<qsizetype, qsizetype>> &ranges)
{
    for (const auto &[b, e] : ranges)
        if (begin < e && b < end)
            return true;
    return false;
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

std::optional<std::pair<qsizetype, qsizetype>> refreshAddress(QStringView content)
{
    // As a browser reads it: a time (digits and dots), then ";", "," or a blank, then the
    // address, with "url=" before it or not (any letter case, blanks around "="), in quotes
    // or not.
    const qsizetype n = content.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlank(content.at(p)))
            ++p;
    };
    skipBlanks();
    const qsizetype time = p;
    while (p < n && content.at(p).isDigit() && content.at(p).unicode() < 128)
        ++p;
    if (p == time && (p >= n || content.at(p) != u'.'))
        return std::nullopt;
    while (p < n && ((content.at(p).isDigit() && content.at(p).unicode() < 128) || content.at(p) == u'.'))
        ++p;
    if (p < n) {
        if (content.at(p) != u';' && content.at(p) != u',' && !isBlank(content.at(p)))
            return std::nullopt;
        skipBlanks();
        if (p < n && (content.at(p) == u';' || content.at(p) == u','))
            ++p;
        skipBlanks();
    }
    if (p >= n)
        return std::nullopt;
    const qsizetype rest = p;
    auto letter = [&](char16_t l) { return p < n && (content.at(p).unicode() | 0x20) == l; };
    if (letter(u'u')) {
        ++p;
        if (!letter(u'r'))
            return std::pair { rest, n };
        ++p;
        if (!letter(u'l'))
            return std::pair { rest, n };
        ++p;
        skipBlanks();
        if (p >= n || content.at(p) != u'=')
            return std::pair { rest, n };
        ++p;
        skipBlanks();
    }
    if (p < n && (content.at(p) == u'\'' || content.at(p) == u'"')) {
        const qsizetype close = content.indexOf(content.at(p), p + 1);
        return std::pair { p + 1, close < 0 ? n : close };
    }
    return std::pair { p, n };
}

bool isMarkupScriptType(QStringView type)
{
    // A script of no type or a script engine's type runs; one of JSON data is read as a script
    // too. Any other type makes the element a block of data, which the page's scripts read;
    // a template ("text/template", "text/x-handlebars-template", "text/html") is markup.
    const QStringView t = type.trimmed();
    return t.contains(QLatin1StringView("template"), Qt::CaseInsensitive)
        || t.contains(QLatin1StringView("html"), Qt::CaseInsensitive);
}

QStringList localAttributeAddresses(QStringView name, const QString &value, bool refresh)
{
    if (isLocalAttributeValue(name, value))
        return { value };
    QList<Drop> drops;
    if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
        styleDrops(value, 0, drops);
        return addressesOf(drops);
    }
    if (refresh && name.compare(u"content", Qt::CaseInsensitive) == 0) {
        // Its address; a content a browser cannot read (no time before it) does nothing, but
        // would still publish a "file:" path it holds.
        if (const auto at = refreshAddress(value)) {
            const QString address = value.mid(at->first, at->second - at->first);
            if (holdsLocalAddress(address))
                return { address.trimmed() };
        }
        return localAddressAt(value) >= 0 ? QStringList { value } : QStringList();
    }
    const bool handler = name.size() > 2 && name.first(2).compare(u"on", Qt::CaseInsensitive) == 0;
    const QString asRead = addressAsRead(value);
    const bool scriptAddress = isAddressAttribute(name)
        && (startsWithWord(asRead, QLatin1StringView("javascript:")) || startsWithWord(asRead, QLatin1StringView("vbscript:")));
    if (handler || scriptAddress)
        scriptDrops(scriptAddress ? QStringView(asRead).mid(asRead.indexOf(u':') + 1) : QStringView(value), 0, drops, nullptr);
    return addressesOf(drops);
}

namespace {
// The local addresses of a page text read as a browser reads it (server code read as blanks:
// masked), added to drops. An attribute that holds one goes as a whole, as a browser that
// never saw it would read the element: a link without href leads nowhere, where an empty one
// leads to the page itself.
void markupDrops(QStringView read, qsizetype offset, QList<Drop> &drops, QStringList *inScripts)
{
    bool markupScript = false; // the script element just opened holds a template's markup
    HtmlTokens::scan(read, [&](const HtmlTokens::Token &t) {
        const QStringView text = read.mid(t.begin, t.end - t.begin);
        if (t.kind == HtmlTokens::Kind::Comment) {
            // A comment with a local address (the picture data of a pasted office document)
            // shows nothing in any browser: it goes as a whole.
            if (const QStringList found = localAddressesIn(text); !found.isEmpty())
                drops.append({ offset + t.begin, offset + t.end, QString(), found });
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText && HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("script"))) {
            if (!markupScript) {
                scriptDrops(text, offset + t.begin, drops, inScripts);
            } else if (mayHoldLocalAddress(text)) {
                // A template's markup, which a script of the page puts into it as HTML.
                QList<Drop> inner;
                markupDrops(text, 0, inner, inScripts);
                if (!inner.isEmpty())
                    drops.append({ offset + t.begin, offset + t.end, withDrops(text, inner), addressesOf(inner) });
            }
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText && HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("style"))) {
            styleDrops(text, offset + t.begin, drops);
            return;
        }
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        auto nameOf = [&](const HtmlTokens::Attribute &a) { return read.mid(a.nameBegin, a.nameEnd - a.nameBegin); };
        auto valueOf = [&](const HtmlTokens::Attribute &a) {
            return HtmlTokens::decodeReferences(read.mid(a.valueBegin, a.valueEnd - a.valueBegin));
        };
        const bool script = HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("script"));
        const bool meta = HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("meta"));
        bool refresh = false;
        markupScript = false;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            if (meta && nameOf(a).compare(u"http-equiv", Qt::CaseInsensitive) == 0)
                refresh = valueOf(a).trimmed().compare(QLatin1StringView("refresh"), Qt::CaseInsensitive) == 0;
            if (script && nameOf(a).compare(u"type", Qt::CaseInsensitive) == 0)
                markupScript = isMarkupScriptType(valueOf(a));
        }
        QList<QStringView> gone; // the names of the attributes that go
        for (const HtmlTokens::Attribute &a : t.attributes) {
            const QStringView name = nameOf(a);
            // A browser takes the first attribute of a name: a later one goes with it.
            const bool again = std::any_of(gone.cbegin(), gone.cend(),
                                           [&](QStringView g) { return g.compare(name, Qt::CaseInsensitive) == 0; });
            QStringList found;
            if (!again) {
                if (!a.hasValue || a.valueEnd == a.valueBegin)
                    continue;
                const QStringView raw = read.mid(a.valueBegin, a.valueEnd - a.valueBegin);
                if (!mayHoldLocalAddress(raw))
                    continue;
                // A frame's srcdoc is a page of its own, a style attribute a list of
                // declarations: only what names a local file goes, the rest stays as written.
                const bool srcdoc = name.compare(u"srcdoc", Qt::CaseInsensitive) == 0;
                if (srcdoc || name.compare(u"style", Qt::CaseInsensitive) == 0) {
                    QString value = HtmlTokens::decodeReferences(raw);
                    const QStringList inner = srcdoc ? dropLocalAddresses(value, inScripts, QStringView())
                                                     : dropLocalStyleDeclarations(value);
                    if (inner.isEmpty())
                        continue;
                    if (!value.trimmed().isEmpty() || srcdoc) {
                        const QString written = htmlEscape(value);
                        drops.append({ offset + a.valueBegin, offset + a.valueEnd,
                                       a.quote ? written : u'"' + written + u'"', inner });
                        continue;
                    }
                    found = inner;
                } else {
                    found = localAttributeAddresses(name, HtmlTokens::decodeReferences(raw), refresh);
                }
                if (found.isEmpty())
                    continue;
                gone.append(name);
            }
            // From the blanks before the name to the end of the value with its quote.
            qsizetype begin = a.nameBegin;
            while (begin > t.nameEnd && read.at(begin - 1).isSpace())
                --begin;
            const qsizetype end = a.quote ? a.valueEnd + 1 : a.valueEnd;
            drops.append({ offset + begin, offset + end, QString(), found });
        }
    });
}
} // namespace

QStringList dropLocalAddresses(QString &html, QStringList *inScripts, std::optional<QStringView> dateiname)
{
    if (!mayHoldLocalAddress(html))
        return {};
    // Server code is never changed: the local addresses it holds are reported.
    const QList<std::pair<qsizetype, qsizetype>> server = serverCodeRanges(html, dateiname);
    for (const auto &[b, e] : server)
        if (inScripts)
            *inScripts += localAddressesIn(QStringView(html).mid(b, e - b));
    const QString masked = server.isEmpty() ? QString() : withoutServerCode(html, server);
    const QString &read = server.isEmpty() ? html : masked;
    QList<Drop> drops;
    markupDrops(read, 0, drops, inScripts);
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

// A style sheet text with the addresses it names resolved against base, as a browser reads
// them: every url() (escapes of the style language decoded), the string of an @import and the
// strings of an image-set(). A url() of a fragment alone ("url(#g2)") names an element of the
// page itself wherever the page is: it stays, as comments do.
QString resolvedStyle(const QUrl &base, const QString &css)
{
    QList<Cut> cuts;
    const qsizetype n = css.size();
    // The address of [b, e), written back in place: in a quoted string or a url() without
    // quotes, whose parentheses, quotes and blanks would end it.
    auto resolve = [&](qsizetype b, qsizetype e, bool unquoted) {
        const QString raw = css.mid(b, e - b);
        const QString decoded = decodeStyleEscapes(raw).trimmed();
        if (decoded.isEmpty() || decoded.startsWith(u'#'))
            return;
        std::optional<QString> resolved = resolvedAgainst(base, decoded);
        if (!resolved)
            return;
        if (unquoted)
            resolved->replace(u'(', QLatin1String("%28")).replace(u')', QLatin1String("%29"));
        if (*resolved != raw)
            cuts.append({ b, e, *resolved });
    };
    auto isNameCharacter = [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80; };
    // The end of the escape that begins at i ("\\" and a character, or up to six hex digits
    // and one blank after them).
    auto escapeEnd = [&](qsizetype i) {
        qsizetype e = i + 1;
        auto hex = [](char16_t u) { return (u >= u'0' && u <= u'9') || ((u | 0x20) >= u'a' && (u | 0x20) <= u'f'); };
        while (e < n && e < i + 7 && hex(css.at(e).unicode()))
            ++e;
        if (e == i + 1)
            return qMin(n, i + 2);
        return e < n && css.at(e).isSpace() ? e + 1 : e;
    };
    enum class Function { Other, ImageSet, Url };
    QList<Function> open; // the functions and parentheses open at i
    bool import = false;  // after "@import", before its address
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < n && css.at(i + 1) == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == u'\\') {
            i = escapeEnd(i) - 1; // an escaped character is part of a name
        } else if (c == u'"' || c == u'\'') {
            qsizetype e = i + 1;
            while (e < n && css.at(e) != c && css.at(e) != u'\n') {
                if (css.at(e) == u'\\')
                    ++e;
                ++e;
            }
            e = qMin(e, n);
            if (import || (!open.isEmpty() && open.last() != Function::Other))
                resolve(i + 1, e, false);
            import = false;
            i = e;
        } else if (c == u'@') {
            qsizetype j = i + 1;
            while (j < n && isNameCharacter(css.at(j)))
                ++j;
            import = QStringView(css).mid(i + 1, j - i - 1).compare(QLatin1StringView("import"), Qt::CaseInsensitive) == 0;
            i = j - 1;
        } else if (isNameCharacter(c)) {
            qsizetype j = i;
            while (j < n && (isNameCharacter(css.at(j)) || css.at(j) == u'\\'))
                j = css.at(j) == u'\\' ? escapeEnd(j) : j + 1;
            if (j >= n || css.at(j) != u'(') {
                i = j - 1;
                continue;
            }
            const QString name = decodeStyleEscapes(css.mid(i, j - i)).toLower();
            if (name == QLatin1String("url")) {
                qsizetype b = j + 1;
                while (b < n && css.at(b).isSpace())
                    ++b;
                if (b >= n || (css.at(b) != u'"' && css.at(b) != u'\'')) {
                    // An address without quotes: up to ")", blanks or not, escapes read.
                    qsizetype e = b;
                    while (e < n && css.at(e) != u')' && !css.at(e).isSpace())
                        e = css.at(e) == u'\\' ? escapeEnd(e) : e + 1;
                    resolve(b, e, true);
                    import = false;
                    i = e - 1;
                    continue;
                }
                open.append(Function::Url);
            } else {
                open.append(name.endsWith(QLatin1String("image-set")) ? Function::ImageSet : Function::Other);
            }
            i = j;
        } else if (c == u'(') {
            open.append(Function::Other);
        } else if (c == u')') {
            if (!open.isEmpty())
                open.removeLast();
        } else if (c == u';' || c == u'{' || c == u'}') {
            import = false;
        }
    }
    return cuts.isEmpty() ? css : applyCuts(css, cuts);
}

// The content of a meta refresh ("5; url=seite.htm") with its address resolved.
QString resolvedRefresh(const QUrl &base, const QString &content)
{
    const auto at = refreshAddress(content);
    if (!at)
        return content;
    const QString address = content.mid(at->first, at->second - at->first);
    const std::optional<QString> resolved = resolvedAgainst(base, address.trimmed());
    if (!resolved)
        return content;
    return content.left(at->first) + *resolved + content.mid(at->second);
}

// The single addresses a base moves: every address attribute but the lists (read apart) and
// those that name no place to go (a map's name, an object's class, a head's profile).
bool isBaseResolvedAttribute(QStringView name)
{
    static const QLatin1StringView noPlace[] = { QLatin1StringView("usemap"), QLatin1StringView("classid"),
                                                 QLatin1StringView("profile") };
    return isAddressAttribute(name) && !isListAttribute(name) && !isOneOf(name, noPlace);
}

// Whether the tokens read so far stand in SVG or MathML content, as a browser's tree builder
// puts them: <svg> and <math> open it and their end tags close it; HTML holds again inside
// the elements that take HTML (SVG's foreignObject, desc and title, MathML's text elements)
// and after an HTML element that breaks out of it (p, div, table, …). Elements there are
// that language's, not HTML's: a <base> there is none.
class ForeignContent
{
public:
    bool inForeign() const { return !m_open.isEmpty() && m_open.last() != Open::Html; }

    void take(QStringView html, const HtmlTokens::Token &t)
    {
        const bool start = t.kind == HtmlTokens::Kind::StartTag;
        if (!start && t.kind != HtmlTokens::Kind::EndTag)
            return;
        auto is = [&](QLatin1StringView name) { return HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, name); };
        auto isOneOfNames = [&](std::initializer_list<const char *> names) {
            return std::any_of(names.begin(), names.end(), [&](const char *n) { return is(QLatin1StringView(n)); });
        };
        const bool selfClosing = start && t.end - t.begin >= 2 && html.at(t.end - 2) == u'/';
        if (start && inForeign()
            && isOneOfNames({ "b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em",
                              "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing",
                              "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span", "strong",
                              "strike", "sub", "sup", "table", "tt", "u", "ul", "var" })) {
            while (inForeign())
                m_open.removeLast();
            return;
        }
        const bool svg = is(QLatin1StringView("svg"));
        const bool math = is(QLatin1StringView("math"));
        const bool htmlInside = (!m_open.isEmpty() && m_open.last() == Open::Svg
                                 && isOneOfNames({ "foreignobject", "desc", "title" }))
            || (!m_open.isEmpty() && m_open.last() == Open::Math
                && isOneOfNames({ "mi", "mo", "mn", "ms", "mtext", "annotation-xml" }));
        if (start) {
            if (selfClosing)
                return;
            if (svg || math)
                m_open.append(svg ? Open::Svg : Open::Math);
            else if (htmlInside)
                m_open.append(Open::Html);
            return;
        }
        if (svg || math) {
            while (!m_open.isEmpty()) {
                const Open o = m_open.takeLast();
                if (o == (svg ? Open::Svg : Open::Math))
                    break;
            }
        } else if (!m_open.isEmpty() && m_open.last() == Open::Html
                   && isOneOfNames({ "foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml" })) {
            m_open.removeLast();
        }
    }

private:
    enum class Open { Svg, Math, Html };
    QList<Open> m_open;
};
}

std::optional<QString> applyPageBase(QString &html, std::optional<QStringView> dateiname)
{
    if (!HtmlTokens::holdsTagText(html, QLatin1StringView("base")))
        return std::nullopt;
    // Server code is never changed: it is read as blanks.
    const QList<std::pair<qsizetype, qsizetype>> server = serverCodeRanges(html, dateiname);
    const QString masked = server.isEmpty() ? QString() : withoutServerCode(html, server);
    const QString &read = server.isEmpty() ? html : masked;
    auto valueOf = [&](const HtmlTokens::Attribute &a) {
        return HtmlTokens::decodeReferences(QStringView(read).mid(a.valueBegin, a.valueEnd - a.valueBegin));
    };
    auto nameOf = [&](const HtmlTokens::Attribute &a) { return QStringView(read).mid(a.nameBegin, a.nameEnd - a.nameBegin); };
    // The bases: the first with an href sets the base address, the first with a target the
    // links' default target. Bases in a template's contents are inert, in SVG or MathML no
    // bases at all; in a noscript's contents they are text to a browser that runs scripts.
    // All these are left to the others' reading.
    QList<Cut> bases;
    std::optional<QString> href;
    std::optional<QString> target;
    int templates = 0;
    bool inNoscript = false;
    ForeignContent foreign;
    HtmlTokens::scan(read, [&](const HtmlTokens::Token &t) {
        foreign.take(read, t);
        const bool start = t.kind == HtmlTokens::Kind::StartTag;
        if (t.kind == HtmlTokens::Kind::EndTag || start) {
            if (HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("template")))
                templates = qMax(0, templates + (start ? 1 : -1));
            else if (HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("noscript")))
                inNoscript = start;
        }
        if (!start || !HtmlTokens::nameIs(read, t.nameBegin, t.nameEnd, QLatin1StringView("base")) || templates > 0
            || foreign.inForeign())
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
        ForeignContent foreignHere;
        HtmlTokens::scan(read, [&](const HtmlTokens::Token &t) {
            foreignHere.take(read, t);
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
                    // In SVG a reference to a fragment alone names an element of the page
                    // itself (a gradient, a symbol), wherever the page is.
                    if (!(foreignHere.inForeign() && addressAsRead(value).startsWith(u'#')))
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

QString scriptFieldClosed(const QString &closing)
{
    return uiText(QStringLiteral("Das Skriptfeld der Seite lässt etwas offen, das das Layout nach ihm verbergen würde; "
                                 "„%1“ wurde an sein Ende gesetzt."),
                  QStringLiteral("The page's script field leaves something open that would hide the layout after it; "
                                 "“%1” was added at its end."))
        .arg(closing);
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

