#include "htmltokens.h"

#include <QList>

#include <iterator>

namespace HtmlTokens {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Whether html at pos starts with word (lower case ASCII), without regard to ASCII case.
bool startsWithAt(QStringView html, qsizetype pos, QLatin1StringView word)
{
    if (pos + word.size() > html.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k)
        if (lower(html.at(pos + k).unicode()) != char16_t(word.at(k).unicode()))
            return false;
    return true;
}

// Whether an end or start tag named name starts at pos ("</name" or "<name", given by prefix
// length) and is followed by a character that ends a tag name.
bool tagAt(QStringView html, qsizetype pos, QStringView name, qsizetype prefix)
{
    const qsizetype after = pos + prefix + name.size();
    if (after >= html.size())
        return false;
    for (qsizetype k = 0; k < name.size(); ++k)
        if (lower(html.at(pos + prefix + k).unicode()) != lower(name.at(k).unicode()))
            return false;
    const char16_t c = html.at(after).unicode();
    return isSpace(c) || c == u'/' || c == u'>';
}

// Where the end tag of a raw text element named name begins (html.size() when there is none).
qsizetype rawTextEnd(QStringView html, qsizetype from, QStringView name)
{
    for (qsizetype i = html.indexOf(u"</", from); i >= 0; i = html.indexOf(u"</", i + 2))
        if (tagAt(html, i, name, 2))
            return i;
    return html.size();
}

// The same for script, whose "<!--" … "-->" sections may hold "<script>" … "</script>" pairs.
qsizetype scriptEnd(QStringView html, qsizetype from)
{
    static const QString script = QStringLiteral("script");
    enum { Normal, Escaped, DoubleEscaped } state = Normal;
    const qsizetype n = html.size();
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = html.at(i).unicode();
        if (c == u'-' && state != Normal && i + 2 < n && html.at(i + 1) == u'-' && html.at(i + 2) == u'>') {
            state = Normal;
            i += 2;
            continue;
        }
        if (c != u'<')
            continue;
        if (state == Normal) {
            if (i + 3 < n && html.at(i + 1) == u'!' && html.at(i + 2) == u'-' && html.at(i + 3) == u'-') {
                state = Escaped;
                i += 3;
            } else if (tagAt(html, i, script, 2)) {
                return i;
            }
        } else if (state == Escaped) {
            if (tagAt(html, i, script, 2))
                return i;
            if (tagAt(html, i, script, 1))
                state = DoubleEscaped;
        } else if (tagAt(html, i, script, 2)) {
            state = Escaped;
        }
    }
    return n;
}

enum class Contents { Markup, RcData, RawText, Script, PlainText };

Contents contentsOf(QStringView name)
{
    // Most tags are none of these: their length or first letter says so at once.
    if (name.size() < 3 || name.size() > 9)
        return Contents::Markup;
    const char16_t first = lower(name.at(0).unicode());
    if (first != u's' && first != u'x' && first != u'i' && first != u'n' && first != u't' && first != u'p')
        return Contents::Markup;
    auto is = [&](const char *n) { return name.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0; };
    if (is("script"))
        return Contents::Script;
    if (is("style") || is("xmp") || is("iframe") || is("noembed") || is("noframes"))
        return Contents::RawText;
    if (is("textarea") || is("title"))
        return Contents::RcData;
    if (is("plaintext"))
        return Contents::PlainText;
    return Contents::Markup;
}

// Reads a tag from html at pos ("<" of a start tag, or "</" of an end tag); false when the
// text ends inside it (a browser drops such a tag).
bool readTag(QStringView html, qsizetype pos, bool endTag, Token &t)
{
    const qsizetype n = html.size();
    qsizetype i = pos + (endTag ? 2 : 1);
    t.nameBegin = i;
    while (i < n && !isSpace(html.at(i).unicode()) && html.at(i) != u'/' && html.at(i) != u'>')
        ++i;
    t.nameEnd = i;
    while (true) {
        while (i < n && (isSpace(html.at(i).unicode()) || (html.at(i) == u'/' && !(i + 1 < n && html.at(i + 1) == u'>'))))
            ++i;
        if (i >= n)
            return false;
        if (html.at(i) == u'/')
            ++i; // "/>"
        if (i >= n)
            return false;
        if (html.at(i) == u'>') {
            t.end = i + 1;
            return true;
        }
        Attribute a;
        a.nameBegin = i;
        ++i; // the first character belongs to the name, even "="
        while (i < n) {
            const char16_t c = html.at(i).unicode();
            if (isSpace(c) || c == u'/' || c == u'>' || c == u'=')
                break;
            ++i;
        }
        a.nameEnd = i;
        a.valueBegin = a.valueEnd = i;
        qsizetype j = i;
        while (j < n && isSpace(html.at(j).unicode()))
            ++j;
        if (j < n && html.at(j) == u'=') {
            ++j;
            while (j < n && isSpace(html.at(j).unicode()))
                ++j;
            if (j >= n)
                return false;
            const char16_t q = html.at(j).unicode();
            if (q == u'"' || q == u'\'') {
                const qsizetype close = html.indexOf(QChar(q), j + 1);
                if (close < 0)
                    return false;
                a.quote = q;
                a.hasValue = true;
                a.valueBegin = j + 1;
                a.valueEnd = close;
                i = close + 1;
            } else if (q == u'>') {
                a.hasValue = true;
                a.valueBegin = a.valueEnd = j;
                i = j;
            } else {
                qsizetype k = j;
                while (k < n && !isSpace(html.at(k).unicode()) && html.at(k) != u'>')
                    ++k;
                a.hasValue = true;
                a.valueBegin = j;
                a.valueEnd = k;
                i = k;
            }
        }
        t.attributes.append(a);
    }
}

} // namespace

bool nameIs(QStringView html, qsizetype begin, qsizetype end, QLatin1StringView name)
{
    return end - begin == name.size() && startsWithAt(html, begin, name);
}

void scan(QStringView html, const std::function<void(const Token &)> &visit)
{
    const qsizetype n = html.size();
    qsizetype i = 0;
    Token t;
    auto emitToken = [&](Kind kind, qsizetype begin, qsizetype end) {
        if (end <= begin)
            return;
        t.kind = kind;
        t.begin = begin;
        t.end = end;
        visit(t);
    };
    auto emitUpTo = [&](Kind kind, qsizetype begin, qsizetype end, qsizetype nameBegin, qsizetype nameEnd) {
        t.attributes.clear();
        t.nameBegin = nameBegin;
        t.nameEnd = nameEnd;
        emitToken(kind, begin, end);
    };
    qsizetype textStart = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0 || lt + 1 >= n)
            break;
        const char16_t c = html.at(lt + 1).unicode();
        qsizetype commentEnd = -1;
        Kind commentKind = Kind::Comment;
        if (isAsciiLetter(c) || (c == u'/' && lt + 2 < n && isAsciiLetter(html.at(lt + 2).unicode()))) {
            const bool endTag = c == u'/';
            Token tag;
            tag.begin = lt;
            if (!readTag(html, lt, endTag, tag)) {
                // The text ends inside the tag: no element, nothing but characters a browser drops.
                emitUpTo(Kind::Text, textStart, lt, 0, 0);
                emitUpTo(Kind::Comment, lt, n, 0, 0);
                return;
            }
            emitUpTo(Kind::Text, textStart, lt, 0, 0);
            tag.kind = endTag ? Kind::EndTag : Kind::StartTag;
            visit(tag);
            i = tag.end;
            textStart = i;
            if (endTag)
                continue;
            const QStringView name = html.mid(tag.nameBegin, tag.nameEnd - tag.nameBegin);
            const Contents contents = contentsOf(name);
            if (contents == Contents::Markup)
                continue;
            qsizetype end = n;
            if (contents == Contents::Script)
                end = scriptEnd(html, i);
            else if (contents != Contents::PlainText)
                end = rawTextEnd(html, i, name);
            emitUpTo(contents == Contents::RcData ? Kind::RcData : Kind::RawText, i, end, tag.nameBegin, tag.nameEnd);
            i = end;
            textStart = i;
            continue;
        }
        if (c == u'!') {
            if (lt + 3 < n && html.at(lt + 2) == u'-' && html.at(lt + 3) == u'-') {
                const qsizetype body = lt + 4;
                if (html.mid(body).startsWith(u">"))
                    commentEnd = body + 1;
                else if (html.mid(body).startsWith(u"->"))
                    commentEnd = body + 2;
                else {
                    // The comment ends at the first "-->" or "--!>".
                    commentEnd = n;
                    for (qsizetype d = html.indexOf(u"--", body); d >= 0; d = html.indexOf(u"--", d + 1)) {
                        if (d + 2 < n && html.at(d + 2) == u'>') {
                            commentEnd = d + 3;
                            break;
                        }
                        if (d + 3 < n && html.at(d + 2) == u'!' && html.at(d + 3) == u'>') {
                            commentEnd = d + 4;
                            break;
                        }
                    }
                }
            } else {
                if (startsWithAt(html, lt + 2, QLatin1StringView("doctype")))
                    commentKind = Kind::Doctype;
                const qsizetype gt = html.indexOf(u'>', lt + 2);
                commentEnd = gt < 0 ? n : gt + 1;
            }
        } else if (c == u'?' || c == u'/') {
            const qsizetype gt = html.indexOf(u'>', lt + 2);
            commentEnd = gt < 0 ? n : gt + 1;
        }
        if (commentEnd < 0) {
            i = lt + 1; // a "<" that opens nothing is text
            continue;
        }
        emitUpTo(Kind::Text, textStart, lt, 0, 0);
        emitUpTo(commentKind, lt, commentEnd, 0, 0);
        i = commentEnd;
        textStart = i;
    }
    emitUpTo(Kind::Text, textStart, n, 0, 0);
}

namespace {
struct NamedReference
{
    const char16_t *name;
    char16_t value;
};
// The named references that write characters of addresses; other names stay as written.
constexpr NamedReference kNamed[] = {
    { u"amp", u'&' },     { u"lt", u'<' },      { u"gt", u'>' },      { u"quot", u'"' },   { u"apos", u'\'' },
    { u"colon", u':' },   { u"Tab", u'\t' },    { u"NewLine", u'\n' }, { u"sol", u'/' },   { u"bsol", u'\\' },
    { u"period", u'.' },  { u"lpar", u'(' },    { u"rpar", u')' },    { u"num", u'#' },    { u"percnt", u'%' },
    { u"quest", u'?' },   { u"equals", u'=' },  { u"commat", u'@' },  { u"lowbar", u'_' }, { u"hyphen", u'-' },
    { u"excl", u'!' },    { u"semi", u';' },    { u"comma", u',' },   { u"plus", u'+' },   { u"nbsp", 0xA0 },
    { u"dollar", u'$' },  { u"ast", u'*' },     { u"Hat", u'^' },     { u"grave", u'`' },  { u"verbar", u'|' },
    { u"lsqb", u'[' },    { u"rsqb", u']' },    { u"lcub", u'{' },    { u"rcub", u'}' },
};
// Numeric references of the bytes 0x80 to 0x9F read as Windows-1252, as browsers read them.
constexpr char16_t kC1[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};
}

QString decodeReferences(QStringView value)
{
    if (!value.contains(u'&'))
        return value.toString();
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value.at(i);
        if (c != u'&' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (value.at(i + 1) == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < n && (value.at(j) == u'x' || value.at(j) == u'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            char32_t code = 0;
            bool overflow = false;
            while (j < n) {
                const char16_t d = value.at(j).unicode();
                int v = -1;
                if (d >= u'0' && d <= u'9')
                    v = d - u'0';
                else if (hex && d >= u'a' && d <= u'f')
                    v = d - u'a' + 10;
                else if (hex && d >= u'A' && d <= u'F')
                    v = d - u'A' + 10;
                if (v < 0)
                    break;
                code = code * (hex ? 16 : 10) + char32_t(v);
                if (code > 0x10FFFF)
                    overflow = true, code = 0x110000;
                ++j;
            }
            if (j == digits) {
                out += c;
                continue;
            }
            if (j < n && value.at(j) == u';')
                ++j;
            if (overflow || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            else if (code >= 0x80 && code <= 0x9F)
                code = kC1[code - 0x80];
            out += QString::fromUcs4(&code, 1);
            i = j - 1;
            continue;
        }
        bool matched = false;
        for (const NamedReference &r : kNamed) {
            const QStringView name(r.name);
            if (value.mid(i + 1).startsWith(name) && i + 1 + name.size() < n && value.at(i + 1 + name.size()) == u';') {
                out += QChar(r.value);
                i += name.size() + 1;
                matched = true;
                break;
            }
        }
        if (!matched)
            out += c;
    }
    return out;
}

QString fragmentContextAt(QStringView html, qsizetype pos)
{
    // Open table parts and select, innermost last, by their index in names.
    static const QLatin1StringView names[] = { QLatin1StringView("table"), QLatin1StringView("tbody"),
                                               QLatin1StringView("thead"), QLatin1StringView("tfoot"),
                                               QLatin1StringView("tr"),    QLatin1StringView("td"),
                                               QLatin1StringView("th"),    QLatin1StringView("caption"),
                                               QLatin1StringView("colgroup"), QLatin1StringView("select") };
    enum { Table, Tbody, Thead, Tfoot, Tr, Td, Th, Caption, Colgroup, Select };
    QVarLengthArray<int, 32> stack;
    auto known = [&](const Token &t) {
        const qsizetype length = t.nameEnd - t.nameBegin;
        if (length < 2 || length > 8)
            return -1;
        const char16_t first = lower(html.at(t.nameBegin).unicode());
        if (first != u't' && first != u'c' && first != u's')
            return -1;
        for (int k = 0; k < int(std::size(names)); ++k)
            if (nameIs(html, t.nameBegin, t.nameEnd, names[k]))
                return k;
        return -1;
    };
    // Pops the elements above the innermost of wanted (which stays); false, nothing popped, when
    // none of them is open inside the innermost table.
    auto popAbove = [&](std::initializer_list<int> wanted) {
        for (qsizetype k = stack.size() - 1; k >= 0; --k) {
            for (int w : wanted) {
                if (stack.at(k) == w) {
                    stack.resize(k + 1);
                    return true;
                }
            }
            if (stack.at(k) == Table)
                return false;
        }
        return false;
    };
    scan(html.left(pos), [&](const Token &t) {
        if (t.kind != Kind::StartTag && t.kind != Kind::EndTag)
            return;
        const int name = known(t);
        if (name < 0)
            return;
        if (t.kind == Kind::EndTag) {
            for (qsizetype k = stack.size() - 1; k >= 0; --k) {
                if (stack.at(k) == name) {
                    stack.resize(k);
                    break;
                }
            }
            return;
        }
        if (name == Td || name == Th)
            popAbove({ Tr });
        else if (name == Tr)
            popAbove({ Tbody, Thead, Tfoot }) || popAbove({ Table });
        else if (name == Tbody || name == Thead || name == Tfoot || name == Caption || name == Colgroup)
            popAbove({ Table });
        stack.append(name);
    });
    return stack.isEmpty() ? QStringLiteral("body") : QString(names[stack.last()]);
}

} // namespace HtmlTokens
