#include "windows1252.h"

#include "htmltokens.h"
#include "scripttext.h"

#include <QList>
#include <QSaveFile>

#include <optional>

#include <cstring>

namespace {
// Unicode code points of the bytes 0x80 to 0x9F; 0 where the code page leaves a byte unused.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

int windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

QByteArray toWindows1252(const QString &text)
{
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char *p = out.data();
    qsizetype o = 0;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            p[o++] = char(u);
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(u, s[i + 1]);
            ++i;
        }
        const int b = windows1252Byte(c);
        if (b >= 0) {
            p[o++] = char(b);
            continue;
        }
        // A numeric character reference: the buffer grows by what the reference needs.
        const QByteArray ref = "&#" + QByteArray::number(quint32(c)) + ';';
        out.resize(out.size() + ref.size());
        p = out.data();
        memcpy(p + o, ref.constData(), size_t(ref.size()));
        o += ref.size();
    }
    out.truncate(o);
    return out;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
            out += QChar(kHigh[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}

bool writeWindows1252File(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = toWindows1252(text);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

namespace {

// What the characters of a part of a page are read as.
enum class PagePart { Markup, Script, Style };

// Whether a browser reads the contents of a script element with these attributes as script
// text in which "\uXXXX" stands for a character: a classic or module script, or JSON (an
// import map, "application/json", "application/ld+json"). Any other type is a data block,
// mostly markup put in later, where a character reference works.
bool readsScriptEscapes(QStringView html, const HtmlTokens::Token &start)
{
    std::optional<QString> type;
    std::optional<QString> language;
    for (const HtmlTokens::Attribute &a : start.attributes) {
        const QString value = HtmlTokens::decodeReferences(html.mid(a.valueBegin, a.valueEnd - a.valueBegin));
        if (!type && HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("type")))
            type = value;
        else if (!language && HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("language")))
            language = value;
    }
    QString essence;
    if (type)
        essence = type->trimmed();
    else if (language && !language->isEmpty())
        essence = QStringLiteral("text/") + *language;
    essence = essence.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (essence.isEmpty() || essence == QLatin1String("module") || essence == QLatin1String("importmap")
        || essence == QLatin1String("speculationrules") || essence.endsWith(QLatin1String("json")))
        return true;
    static const QStringList javaScript {
        QStringLiteral("application/ecmascript"), QStringLiteral("application/javascript"),
        QStringLiteral("application/x-ecmascript"), QStringLiteral("application/x-javascript"),
        QStringLiteral("text/ecmascript"), QStringLiteral("text/javascript"), QStringLiteral("text/javascript1.0"),
        QStringLiteral("text/javascript1.1"), QStringLiteral("text/javascript1.2"),
        QStringLiteral("text/javascript1.3"), QStringLiteral("text/javascript1.4"),
        QStringLiteral("text/javascript1.5"), QStringLiteral("text/jscript"), QStringLiteral("text/livescript"),
        QStringLiteral("text/x-ecmascript"), QStringLiteral("text/x-javascript"),
    };
    return javaScript.contains(essence);
}

struct PartRange
{
    qsizetype begin;
    qsizetype end;
    PagePart part;
};

// The scripts and style sheets of a page that begin before until, in order.
QList<PartRange> scriptAndStyleParts(QStringView html, qsizetype until)
{
    QList<PartRange> parts;
    bool scriptEscapes = false;
    HtmlTokens::scanWhile(html, [&](const HtmlTokens::Token &t) {
        if (t.begin >= until)
            return false;
        if (t.kind == HtmlTokens::Kind::StartTag) {
            if (HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("script")))
                scriptEscapes = readsScriptEscapes(html, t);
        } else if (t.kind == HtmlTokens::Kind::RawText) {
            if (HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("script"))) {
                if (scriptEscapes)
                    parts.append({ t.begin, t.end, PagePart::Script });
            } else if (HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("style"))) {
                parts.append({ t.begin, t.end, PagePart::Style });
            }
        }
        return true;
    });
    return parts;
}

void appendHex(QByteArray &out, uint value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

} // namespace

QByteArray toWindows1252Page(const QString &html)
{
    const qsizetype n = html.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(html.constData());
    // Most pages hold only characters of the code page: their bytes are all, and their parts
    // need no look.
    QByteArray out(n, Qt::Uninitialized);
    char *p = out.data();
    qsizetype first = 0;
    for (; first < n; ++first) {
        const char16_t u = s[first];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            p[first] = char(u);
            continue;
        }
        const int b = QChar::isSurrogate(u) ? -1 : windows1252Byte(u);
        if (b < 0)
            break;
        p[first] = char(b);
    }
    if (first == n)
        return out;
    out.truncate(first);
    out.reserve(n + 64);
    // Which part a character is in matters up to the last one without a byte.
    qsizetype last = n - 1;
    while (last > first && (s[last] < 0x80 || (s[last] >= 0xA0 && s[last] <= 0xFF)))
        --last;
    const QList<PartRange> parts = scriptAndStyleParts(html, last + 1);
    qsizetype next = 0; // the first part that does not end before i
    // The strings, templates, comments and regular expressions of the script part piecesOf,
    // read when a character of it needs an escape; piece: the first that does not end before i.
    struct Piece
    {
        qsizetype begin;
        qsizetype end;
        ScriptText::Part kind;
    };
    QList<Piece> pieces;
    qsizetype piecesOf = -1;
    qsizetype piece = 0;
    for (qsizetype i = first; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            // A run of bytes as they stand.
            qsizetype end = i + 1;
            while (end < n && (s[end] < 0x80 || (s[end] >= 0xA0 && s[end] <= 0xFF)))
                ++end;
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            char *w = out.data() + at;
            for (qsizetype k = i; k < end; ++k)
                *w++ = char(s[k]);
            i = end - 1;
            continue;
        }
        char32_t c = u;
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]);
        if (pair)
            c = QChar::surrogateToUcs4(u, s[i + 1]);
        const bool control = c >= 0x80 && c <= 0x9F;
        const int b = control ? -1 : windows1252Byte(c);
        if (b >= 0) {
            out += char(b);
            continue;
        }
        while (next < parts.size() && parts.at(next).end <= i)
            ++next;
        const PagePart part = next < parts.size() && parts.at(next).begin <= i ? parts.at(next).part : PagePart::Markup;
        if (part == PagePart::Markup) {
            // A reference to a C1 control is read as the code page's letter of that byte;
            // those the code page leaves unused stand for themselves. The others show as
            // nothing in a browser and are left out.
            if (!control || kHigh[c - 0x80] == 0)
                out += "&#" + QByteArray::number(quint32(c)) + ';';
        } else {
            // "\Ł" in a script or style sheet is the letter itself: the backslash goes with
            // the letter into the escape.
            qsizetype slashes = 0;
            while (i - slashes > parts.at(next).begin && s[i - slashes - 1] == u'\\')
                ++slashes;
            if (slashes % 2 == 1)
                out.chop(1);
            if (part == PagePart::Style) {
                // Six digits end the escape: no letter after it is taken into it. One blank
                // after an escape belongs to it: a blank that follows gets a second one.
                out += '\\';
                appendHex(out, uint(c), 6);
                const qsizetype after = i + (pair ? 2 : 1);
                if (after < n && (s[after] == u' ' || s[after] == u'\t' || s[after] == u'\n' || s[after] == u'\r'
                                  || s[after] == u'\f'))
                    out += ' ';
            } else {
                // What of the script the character is part of: in a name ("var 𝒳") only the
                // escape of the whole code point works; in a tagged template (String.raw`…`)
                // no escape is read, but a substitution puts the character in.
                if (piecesOf != next) {
                    piecesOf = next;
                    pieces.clear();
                    piece = 0;
                    const qsizetype from = parts.at(next).begin;
                    ScriptText::read(QStringView(html).mid(from, parts.at(next).end - from),
                                     [&](ScriptText::Part kind, qsizetype b, qsizetype e) {
                                         pieces.append({ from + b, from + e, kind });
                                     });
                }
                while (piece < pieces.size() && pieces.at(piece).end <= i)
                    ++piece;
                const bool inPiece = piece < pieces.size() && pieces.at(piece).begin <= i;
                const ScriptText::Part kind = inPiece ? pieces.at(piece).kind : ScriptText::Part::String;
                if (!inPiece && pair) {
                    out += "\\u{";
                    out += QByteArray::number(quint32(c), 16).toUpper();
                    out += '}';
                } else {
                    const bool tagged = inPiece && kind == ScriptText::Part::TaggedTemplate;
                    if (tagged)
                        out += slashes % 2 == 1 ? "${\"\\\\" : "${\"";
                    out += "\\u";
                    appendHex(out, u, 4);
                    if (pair) {
                        out += "\\u";
                        appendHex(out, s[i + 1], 4);
                    }
                    if (tagged)
                        out += "\"}";
                }
            }
        }
        if (pair)
            ++i;
    }
    return out;
}
