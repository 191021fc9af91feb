#include "htmltokens.h"

#include <QList>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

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

// The same for script, read through the script data states of the tokenizer: "<!--" enters the
// escaped state (its own two dashes count: "<!-->" and "<!--->" leave it at once), "-->" leaves
// it, and inside it "<script" followed by a space, "/" or ">" enters the double escaped state,
// which only "</script" so followed or "-->" leaves. Only a "</script" so followed outside the
// double escaped state ends the script.
qsizetype scriptEnd(QStringView html, qsizetype from)
{
    static const QString script = QStringLiteral("script");
    enum { Normal, Escaped, Double } state = Normal;
    int dashes = 0; // the dashes just read in a comment of the script ("--" then ">" leaves it)
    const qsizetype n = html.size();
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = html.at(i).unicode();
        if (state == Normal) {
            if (c != u'<')
                continue;
            if (tagAt(html, i, script, 2))
                return i;
            if (i + 3 < n && html.at(i + 1) == u'!' && html.at(i + 2) == u'-' && html.at(i + 3) == u'-') {
                state = Escaped;
                dashes = 2;
                i += 3;
            }
            continue;
        }
        if (c == u'-') {
            ++dashes;
            continue;
        }
        if (c == u'>' && dashes >= 2) {
            state = Normal;
            dashes = 0;
            continue;
        }
        dashes = 0;
        if (c != u'<')
            continue;
        if (state == Escaped) {
            if (tagAt(html, i, script, 2))
                return i;
            if (tagAt(html, i, script, 1)) {
                state = Double;
                i += script.size();
            }
        } else if (tagAt(html, i, script, 2)) {
            state = Escaped;
            i += script.size() + 1;
        }
    }
    return n;
}

enum class Contents { Markup, RcData, RawText, Script, PlainText, NoScript };

Contents contentsOf(QStringView name)
{
    // Most tags are none of these: their length or first letter says so at once.
    if (name.size() < 3 || name.size() > 9)
        return Contents::Markup;
    const char16_t first = lower(name.at(0).unicode());
    if (first != u's' && first != u'x' && first != u'i' && first != u'n' && first != u't' && first != u'p')
        return Contents::Markup;
    char lowered[9];
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char16_t c = lower(name.at(k).unicode());
        if (c >= 128)
            return Contents::Markup;
        lowered[k] = char(c);
    }
    const std::string_view key(lowered, std::size_t(name.size()));
    auto is = [&](std::string_view n) { return key == n; };
    if (is("script"))
        return Contents::Script;
    if (is("style") || is("xmp") || is("iframe") || is("noembed") || is("noframes"))
        return Contents::RawText;
    if (is("textarea") || is("title"))
        return Contents::RcData;
    if (is("plaintext"))
        return Contents::PlainText;
    if (is("noscript"))
        return Contents::NoScript;
    return Contents::Markup;
}

// The first c at or after from in html, -1 when there is none. Most are near (the end of an
// attribute value, the next tag): the first sixteen characters are looked at here, the rest
// by the vectorised search.
qsizetype findNear(QStringView html, qsizetype from, char16_t c)
{
    const char16_t *s = html.utf16();
    const qsizetype n = html.size();
    const qsizetype near = qMin(n, from + 16);
    for (qsizetype i = from; i < near; ++i) {
        if (s[i] == c)
            return i;
    }
    return near < n ? html.indexOf(QChar(c), near) : -1;
}

// What a character below 128 ends inside a tag, one bit each: the characters of isSpace, "/",
// ">" and "=". One look-up per character in the loops over names and values.
enum : unsigned char { CSpace = 1, CSlash = 2, CGt = 4, CEq = 8 };
constexpr std::array<unsigned char, 128> kTagCharacters = [] {
    std::array<unsigned char, 128> table {};
    for (const char c : { ' ', '\t', '\n', '\r', '\f' })
        table[std::size_t(c)] = CSpace;
    table['/'] = CSlash;
    table['>'] = CGt;
    table['='] = CEq;
    return table;
}();

unsigned tagCharacter(char16_t c) { return c < 128 ? kTagCharacters[c] : 0; }

// Reads a tag from html at pos ("<" of a start tag, or "</" of an end tag); false when the
// text ends inside it (a browser drops such a tag).
bool readTag(QStringView html, qsizetype pos, bool endTag, Token &t)
{
    const qsizetype n = html.size();
    const char16_t *s = html.utf16();
    qsizetype i = pos + (endTag ? 2 : 1);
    t.nameBegin = i;
    while (i < n && !(tagCharacter(s[i]) & (CSpace | CSlash | CGt)))
        ++i;
    t.nameEnd = i;
    while (true) {
        while (i < n && ((tagCharacter(s[i]) & CSpace) || (s[i] == u'/' && !(i + 1 < n && s[i + 1] == u'>'))))
            ++i;
        if (i >= n)
            return false;
        if (s[i] == u'/')
            ++i; // "/>"
        if (i >= n)
            return false;
        if (s[i] == u'>') {
            t.end = i + 1;
            return true;
        }
        Attribute a;
        a.nameBegin = i;
        ++i; // the first character belongs to the name, even "="
        while (i < n && !(tagCharacter(s[i]) & (CSpace | CSlash | CGt | CEq)))
            ++i;
        a.nameEnd = i;
        a.valueBegin = a.valueEnd = i;
        qsizetype j = i;
        while (j < n && (tagCharacter(s[j]) & CSpace))
            ++j;
        if (j < n && s[j] == u'=') {
            ++j;
            while (j < n && (tagCharacter(s[j]) & CSpace))
                ++j;
            if (j >= n)
                return false;
            const char16_t q = s[j];
            if (q == u'"' || q == u'\'') {
                const qsizetype close = findNear(html, j + 1, q);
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
                while (k < n && !(tagCharacter(s[k]) & (CSpace | CGt)))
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

namespace {

// The tokens of html to visit, in order, while it returns true. The contents of a noscript
// element end at its first end tag, as a browser with scripting on reads them; inside them the
// tokens are read as markup (as a browser without scripting reads them), none running past
// that end tag.
template <class Visit>
void scanTokens(QStringView whole, Visit &&visit)
{
    QStringView html = whole; // narrowed to the contents of a noscript while they are read
    qsizetype n = html.size();
    bool inNoscript = false;
    qsizetype i = 0;
    Token t;
    bool stopped = false;
    auto emitToken = [&](Kind kind, qsizetype begin, qsizetype end) {
        if (end <= begin || stopped)
            return;
        t.kind = kind;
        t.begin = begin;
        t.end = end;
        stopped = !visit(t);
    };
    auto emitUpTo = [&](Kind kind, qsizetype begin, qsizetype end, qsizetype nameBegin, qsizetype nameEnd) {
        if (!t.attributes.isEmpty())
            t.attributes.clear();
        t.nameBegin = nameBegin;
        t.nameEnd = nameEnd;
        emitToken(kind, begin, end);
    };
    qsizetype textStart = 0;
    while (!stopped) {
        const qsizetype lt = i < n ? findNear(html, i, u'<') : -1;
        if (lt < 0 || lt + 1 >= n) {
            if (!inNoscript)
                break;
            // The noscript's contents are read: its end tag and what follows are the page's again.
            emitUpTo(Kind::Text, textStart, n, 0, 0);
            i = textStart = n;
            html = whole;
            n = whole.size();
            inNoscript = false;
            continue;
        }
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
                if (!inNoscript)
                    return;
                i = textStart = n;
                continue;
            }
            emitUpTo(Kind::Text, textStart, lt, 0, 0);
            if (stopped)
                return;
            tag.kind = endTag ? Kind::EndTag : Kind::StartTag;
            stopped = !visit(tag);
            if (stopped)
                return;
            i = tag.end;
            textStart = i;
            if (endTag)
                continue;
            const QStringView name = html.mid(tag.nameBegin, tag.nameEnd - tag.nameBegin);
            const Contents contents = contentsOf(name);
            if (contents == Contents::Markup)
                continue;
            if (contents == Contents::NoScript) {
                if (!inNoscript) {
                    inNoscript = true;
                    n = rawTextEnd(whole, i, name);
                    html = whole.first(n);
                }
                continue;
            }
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

} // namespace

bool holdsTagText(QStringView html, QLatin1StringView name)
{
    // Only the "<" found by the vectorised search are looked at.
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1))
        if (startsWithAt(html, at + 1, name))
            return true;
    return false;
}

QList<std::pair<qsizetype, qsizetype>> noscriptContents(QStringView html)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    if (!holdsTagText(html, QLatin1StringView("noscript")))
        return ranges;
    static const QString noscript = QStringLiteral("noscript");
    qsizetype inside = -1; // the end of the contents being read
    scanTokens(html, [&](const Token &t) {
        if (t.kind == Kind::StartTag && t.begin >= inside && nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("noscript"))) {
            inside = rawTextEnd(html, t.end, noscript);
            ranges.append({ t.end, inside });
        }
        return true;
    });
    return ranges;
}

void scan(QStringView html, const std::function<void(const Token &)> &visit)
{
    scanTokens(html, [&](const Token &t) {
        visit(t);
        return true;
    });
}

void scanWhile(QStringView html, const std::function<bool(const Token &)> &visit)
{
    scanTokens(html, visit);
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

QString fragmentContextAt(QStringView html, qsizetype pos) { return fragmentContextsAt(html.left(pos), { pos }).first(); }

QStringList fragmentContextsAt(QStringView html, const QList<qsizetype> &positions)
{
    QStringList contexts;
    contexts.reserve(positions.size());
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
    auto context = [&] { return stack.isEmpty() ? QStringLiteral("body") : QString(names[stack.last()]); };
    // A position sees the tokens that end before it or at it.
    qsizetype next = 0;
    scanTokens(html, [&](const Token &t) {
        for (; next < positions.size() && positions.at(next) < t.end; ++next)
            contexts << context();
        if (t.kind != Kind::StartTag && t.kind != Kind::EndTag)
            return true;
        const int name = known(t);
        if (name < 0)
            return true;
        if (t.kind == Kind::EndTag) {
            for (qsizetype k = stack.size() - 1; k >= 0; --k) {
                if (stack.at(k) == name) {
                    stack.resize(k);
                    break;
                }
            }
            return true;
        }
        if (name == Td || name == Th)
            popAbove({ Tr });
        else if (name == Tr)
            popAbove({ Tbody, Thead, Tfoot }) || popAbove({ Table });
        else if (name == Tbody || name == Thead || name == Tfoot || name == Caption || name == Colgroup)
            popAbove({ Table });
        stack.append(name);
        return true;
    });
    for (; next < positions.size(); ++next)
        contexts << context();
    return contexts;
}

namespace {

// How the tree construction treats the start tag of an element of the everyday set.
enum class Role {
    Ordinary,   // inserted, nothing else happens
    Formatting, // inserted and remembered for reopening: harmless while closed in order
    Link,       // a: a second one inside closes the first
    Block,      // closes an open p first
    Heading,    // closes an open p, and an open heading
    ListItem,   // li: closes an open p, and an open li of the same list
    DefItem,    // dd, dt: closes an open p, and an open dd or dt of the same list
    Void,       // no contents, no end tag
    VoidBlock,  // hr: closes an open p, no contents
    Raw,        // script, style: text that is no markup, written as it stands
};

struct RoleEntry
{
    std::string_view name;
    Role role;
};

// Sorted by name.
constexpr std::array kRoles {
    RoleEntry { "a", Role::Link },            RoleEntry { "abbr", Role::Ordinary },
    RoleEntry { "acronym", Role::Ordinary },  RoleEntry { "address", Role::Block },
    RoleEntry { "article", Role::Block },     RoleEntry { "aside", Role::Block },
    RoleEntry { "b", Role::Formatting },      RoleEntry { "bdi", Role::Ordinary },
    RoleEntry { "bdo", Role::Ordinary },      RoleEntry { "big", Role::Formatting },
    RoleEntry { "blockquote", Role::Block },  RoleEntry { "br", Role::Void },
    RoleEntry { "center", Role::Block },      RoleEntry { "cite", Role::Ordinary },
    RoleEntry { "code", Role::Formatting },   RoleEntry { "dd", Role::DefItem },
    RoleEntry { "del", Role::Ordinary },      RoleEntry { "details", Role::Block },
    RoleEntry { "dfn", Role::Ordinary },      RoleEntry { "dir", Role::Block },
    RoleEntry { "div", Role::Block },         RoleEntry { "dl", Role::Block },
    RoleEntry { "dt", Role::DefItem },        RoleEntry { "em", Role::Formatting },
    RoleEntry { "fieldset", Role::Block },    RoleEntry { "figcaption", Role::Block },
    RoleEntry { "figure", Role::Block },      RoleEntry { "font", Role::Formatting },
    RoleEntry { "footer", Role::Block },      RoleEntry { "h1", Role::Heading },
    RoleEntry { "h2", Role::Heading },        RoleEntry { "h3", Role::Heading },
    RoleEntry { "h4", Role::Heading },        RoleEntry { "h5", Role::Heading },
    RoleEntry { "h6", Role::Heading },        RoleEntry { "header", Role::Block },
    RoleEntry { "hgroup", Role::Block },      RoleEntry { "hr", Role::VoidBlock },
    RoleEntry { "i", Role::Formatting },      RoleEntry { "img", Role::Void },
    RoleEntry { "ins", Role::Ordinary },      RoleEntry { "kbd", Role::Ordinary },
    RoleEntry { "label", Role::Ordinary },    RoleEntry { "li", Role::ListItem },
    RoleEntry { "main", Role::Block },        RoleEntry { "mark", Role::Ordinary },
    RoleEntry { "menu", Role::Block },        RoleEntry { "nav", Role::Block },
    RoleEntry { "ol", Role::Block },          RoleEntry { "p", Role::Block },
    RoleEntry { "q", Role::Ordinary },        RoleEntry { "s", Role::Formatting },
    RoleEntry { "samp", Role::Ordinary },     RoleEntry { "script", Role::Raw },
    RoleEntry { "section", Role::Block },     RoleEntry { "small", Role::Formatting },
    RoleEntry { "span", Role::Ordinary },     RoleEntry { "strike", Role::Formatting },
    RoleEntry { "strong", Role::Formatting }, RoleEntry { "style", Role::Raw },
    RoleEntry { "sub", Role::Ordinary },      RoleEntry { "summary", Role::Block },
    RoleEntry { "sup", Role::Ordinary },      RoleEntry { "time", Role::Ordinary },
    RoleEntry { "tt", Role::Formatting },     RoleEntry { "u", Role::Formatting },
    RoleEntry { "ul", Role::Block },          RoleEntry { "var", Role::Ordinary },
};

// The name (ASCII, any case) lowered into buffer, and its entry; nullptr for a name outside the set.
const RoleEntry *roleEntry(QStringView name)
{
    char buffer[16];
    if (name.isEmpty() || name.size() > qsizetype(sizeof buffer))
        return nullptr;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char16_t c = lower(name.at(k).unicode());
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return nullptr;
        buffer[k] = char(c);
    }
    const std::string_view key(buffer, std::size_t(name.size()));
    const auto it = std::lower_bound(kRoles.begin(), kRoles.end(), key,
                                     [](const RoleEntry &e, std::string_view k) { return e.name < k; });
    return it != kRoles.end() && it->name == key ? &*it : nullptr;
}

// Characters a parse would change or that the set above leaves out: control characters but
// tab, line feed and carriage return, the noncharacters of the basic plane and surrogates.
bool hasUnplainCharacter(QStringView html)
{
    for (const QChar ch : html) {
        const char16_t c = ch.unicode();
        if (c >= 0x20 && c < 0x7F)
            continue;
        if (c < 0x20 ? (c != u'\t' && c != u'\n' && c != u'\r')
                     : (c <= 0x9F || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE))
            return true;
    }
    return false;
}

// Appends text (character data, or an attribute value with attribute set) as the serialiser
// writes what a parser reads from it; false for a reference outside the few it reads.
bool appendSerialised(QString &out, QStringView text, bool attribute)
{
    struct Reference
    {
        QStringView name; // with its ";"
        char16_t value;
    };
    static constexpr Reference references[] = {
        { u"amp;", u'&' }, { u"lt;", u'<' }, { u"gt;", u'>' }, { u"quot;", u'"' }, { u"apos;", u'\'' }, { u"nbsp;", 0xA0 },
    };
    const qsizetype n = text.size();
    qsizetype run = 0;
    auto flush = [&](qsizetype to) {
        out.append(text.mid(run, to - run));
    };
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text.at(i).unicode();
        qsizetype next = i + 1;
        if (c == u'&' && next < n) {
            const char16_t d = text.at(next).unicode();
            if (d == u'#' || isAsciiLetter(d) || (d >= u'0' && d <= u'9')) {
                const Reference *found = nullptr;
                for (const Reference &r : references) {
                    if (text.mid(next).startsWith(r.name)) {
                        found = &r;
                        break;
                    }
                }
                if (!found)
                    return false;
                c = found->value;
                next += found->name.size();
            }
        }
        const char16_t *escape = nullptr;
        switch (c) {
        case u'&':
            escape = u"&amp;";
            break;
        case 0xA0:
            escape = u"&nbsp;";
            break;
        case u'"':
            escape = attribute ? u"&quot;" : nullptr;
            break;
        case u'<':
            escape = attribute ? nullptr : u"&lt;";
            break;
        case u'>':
            escape = attribute ? nullptr : u"&gt;";
            break;
        default:
            break;
        }
        if (!escape && next == i + 1)
            continue;
        flush(i);
        if (escape)
            out.append(QStringView(escape));
        else
            out.append(QChar(c));
        run = next;
        i = next - 1;
    }
    flush(n);
    return true;
}

bool isAttributeNameCharacter(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

} // namespace

std::optional<QString> plainFragment(QStringView source, QStringView context)
{
    if (context != u"body" && context != u"td" && context != u"th")
        return std::nullopt;
    if (hasUnplainCharacter(source))
        return std::nullopt;
    // A parser reads CR LF and a lone CR as LF before anything else.
    QString normalised;
    QStringView html = source;
    if (source.contains(u'\r')) {
        normalised = source.toString();
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalised.replace(u'\r', u'\n');
        html = normalised;
    }

    constexpr int maxDepth = 256;
    QVarLengthArray<const RoleEntry *, 32> open;
    auto isOpen = [&](auto pred) { return std::any_of(open.begin(), open.end(), pred); };
    auto openNamed = [&](std::string_view name) {
        return isOpen([&](const RoleEntry *e) { return e->name == name; });
    };
    QString out;
    out.reserve(html.size() + html.size() / 8 + 16);
    bool plain = true;
    scanTokens(html, [&](const Token &t) {
        const QStringView text = html.mid(t.begin, t.end - t.begin);
        switch (t.kind) {
        case Kind::Text:
            plain = appendSerialised(out, text, false);
            return plain;
        case Kind::RawText:
            out.append(text);
            return plain;
        case Kind::Comment:
            // "<!--" data "-->"; the short and the bogus forms are written otherwise.
            if (text.size() < 7 || !text.startsWith(u"<!--") || !text.endsWith(u"-->") || text.at(4) == u'>'
                || text.mid(4).startsWith(u"->")) {
                plain = false;
                return plain;
            }
            out.append(text);
            return plain;
        case Kind::RcData:
        case Kind::Doctype:
            plain = false;
            return plain;
        case Kind::EndTag: {
            const RoleEntry *e = roleEntry(html.mid(t.nameBegin, t.nameEnd - t.nameBegin));
            if (!e || open.isEmpty() || open.last() != e || !t.attributes.isEmpty()) {
                plain = false;
                return plain;
            }
            open.removeLast();
            out.append(u"</");
            out.append(QLatin1StringView(e->name.data(), qsizetype(e->name.size())));
            out.append(u'>');
            return plain;
        }
        case Kind::StartTag:
            break;
        }
        const RoleEntry *e = roleEntry(html.mid(t.nameBegin, t.nameEnd - t.nameBegin));
        if (!e) {
            plain = false;
            return plain;
        }
        const bool pOpen = openNamed("p");
        switch (e->role) {
        case Role::Ordinary:
        case Role::Formatting:
        case Role::Void:
        case Role::Raw:
            break;
        case Role::Link:
            plain = !openNamed("a");
            break;
        case Role::Block:
        case Role::VoidBlock:
            plain = !pOpen;
            break;
        case Role::Heading:
            plain = !pOpen && !isOpen([](const RoleEntry *o) { return o->role == Role::Heading; });
            break;
        case Role::ListItem:
        case Role::DefItem:
            // A parser closes an open item unless a special element other than address, div
            // and p stands between it and the new one.
            plain = !pOpen;
            for (qsizetype k = open.size() - 1; plain && k >= 0; --k) {
                const RoleEntry *o = open.at(k);
                if (o->role == e->role) {
                    plain = false;
                } else if (o->role != Role::Ordinary && o->role != Role::Formatting && o->role != Role::Link
                           && o->name != "address" && o->name != "div" && o->name != "p") {
                    break;
                }
            }
            break;
        }
        if (!plain)
            return plain;
        out.append(u'<');
        out.append(QLatin1StringView(e->name.data(), qsizetype(e->name.size())));
        for (qsizetype k = 0; k < t.attributes.size(); ++k) {
            const Attribute &a = t.attributes.at(k);
            const QStringView name = html.mid(a.nameBegin, a.nameEnd - a.nameBegin);
            for (const QChar c : name) {
                if (!isAttributeNameCharacter(c.unicode())) {
                    plain = false;
                    return plain;
                }
            }
            // A second attribute of one name is dropped by the parser.
            for (qsizetype j = 0; j < k; ++j) {
                const Attribute &b = t.attributes.at(j);
                if (name.compare(html.mid(b.nameBegin, b.nameEnd - b.nameBegin), Qt::CaseInsensitive) == 0) {
                    plain = false;
                    return plain;
                }
            }
            out.append(u' ');
            for (const QChar c : name)
                out.append(QChar(lower(c.unicode())));
            out.append(u"=\"");
            if (!appendSerialised(out, html.mid(a.valueBegin, a.valueEnd - a.valueBegin), true)) {
                plain = false;
                return plain;
            }
            out.append(u'"');
        }
        out.append(u'>');
        if (e->role != Role::Void && e->role != Role::VoidBlock) {
            open.append(e);
            plain = open.size() <= maxDepth;
        }
        return plain;
    });
    if (!plain || !open.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace HtmlTokens
