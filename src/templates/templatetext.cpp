#include "templatetext.h"

#include "htmlescape.h"
#include "htmltokens.h"

#include <QVarLengthArray>

#include <array>
#include <cstring>

bool replaceAllBounded(QString &text, const QString &placeholder, const QString &value, qsizetype limit,
                       qsizetype from, qsizetype *replaced)
{
    if (replaced)
        *replaced = 0;
    if (placeholder.isEmpty() || from >= text.size())
        return true;
    // The places of its first character are found by the vectorised search for one character
    // (a page holds few "["), and only there is the rest compared.
    QVarLengthArray<qsizetype, 64> at;
    const QChar first = placeholder.at(0);
    for (qsizetype p = text.indexOf(first, qMax<qsizetype>(0, from)); p >= 0;) {
        if (QStringView(text).mid(p).startsWith(placeholder)) {
            at.append(p);
            p = text.indexOf(first, p + placeholder.size());
        } else {
            p = text.indexOf(first, p + 1);
        }
    }
    if (at.isEmpty())
        return true;
    // An oversized result is refused before anything is built.
    const qsizetype grown = text.size() + at.size() * (value.size() - placeholder.size());
    if (grown > limit)
        return false;
    QString out;
    out.reserve(grown);
    qsizetype copied = 0;
    for (const qsizetype p : at) {
        out.append(QStringView(text).mid(copied, p - copied));
        out.append(value);
        copied = p + placeholder.size();
    }
    out.append(QStringView(text).mid(copied));
    text = std::move(out);
    if (replaced)
        *replaced = at.size();
    return true;
}

namespace {
// Whether text is one bracket token: "[", no bracket, "]".
bool isBracketToken(QStringView text)
{
    return text.size() >= 2 && text.front() == u'[' && text.back() == u']'
        && !text.mid(1, text.size() - 2).contains(u'[') && !text.mid(1, text.size() - 2).contains(u']');
}

// Calls token(begin, end) for each bracket token of text, in order; false when a bracket
// opens inside another or a closing one stands alone.
template<typename Token>
bool eachBracketToken(QStringView text, Token token, bool strayClosingAllowed)
{
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'[') {
            if (open >= 0)
                return false;
            open = i;
        } else if (c == u']') {
            if (open >= 0)
                token(open, i + 1);
            else if (!strayClosingAllowed)
                return false;
            open = -1;
        }
    }
    return open < 0 || strayClosingAllowed;
}
} // namespace

bool replaceTokensInOnePass(QString &text, const QList<std::pair<QString, QString>> &pairs, qsizetype limit)
{
    // The conditions under which one pass equals the pairs in turn.
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString &placeholder = pairs.at(i).first;
        if (placeholder.isEmpty())
            continue;
        if (!isBracketToken(placeholder))
            return false;
        bool namesLater = false;
        const QString &value = pairs.at(i).second;
        const bool paired = eachBracketToken(
            value,
            [&](qsizetype b, qsizetype e) {
                const QStringView token = QStringView(value).mid(b, e - b);
                for (qsizetype j = i + 1; j < pairs.size() && !namesLater; ++j)
                    namesLater = token == pairs.at(j).first;
            },
            false);
        if (!paired || namesLater)
            return false;
    }
    // The tokens of text and the pair each one is replaced by; a bracket that opens inside
    // another may form a placeholder once the inner one is replaced, so it stops the pass.
    struct Hit
    {
        qsizetype begin;
        qsizetype end;
        qsizetype pair;
    };
    QList<Hit> hits;
    QList<qsizetype> counts(pairs.size(), 0);
    const bool plain = eachBracketToken(
        text,
        [&](qsizetype b, qsizetype e) {
            const QStringView token = QStringView(text).mid(b, e - b);
            for (qsizetype i = 0; i < pairs.size(); ++i) {
                if (token == pairs.at(i).first) {
                    hits.append({ b, e, i });
                    ++counts[i];
                    break;
                }
            }
        },
        true);
    if (!plain)
        return false;
    if (hits.isEmpty())
        return true;
    // The length after each pair in turn, as the pair-by-pair replacement checks it.
    qsizetype size = text.size();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (!counts.at(i))
            continue;
        size += counts.at(i) * (pairs.at(i).second.size() - pairs.at(i).first.size());
        if (size > limit)
            return false;
    }
    QString out;
    out.reserve(size);
    qsizetype copied = 0;
    for (const Hit &hit : std::as_const(hits)) {
        out.append(QStringView(text).mid(copied, hit.begin - copied));
        out.append(pairs.at(hit.pair).second);
        copied = hit.end;
    }
    out.append(QStringView(text).mid(copied));
    text = std::move(out);
    return true;
}

QString htmlUnescapeAttribute(const QString &value)
{
    if (!value.contains(u'&'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const qsizetype semi = c == u'&' ? value.indexOf(u';', i + 1) : -1;
        if (semi < 0 || semi - i > 10) {
            out += c;
            continue;
        }
        const QStringView name = QStringView(value).mid(i + 1, semi - i - 1);
        char32_t decoded = 0;
        if (name == u"amp")
            decoded = u'&';
        else if (name == u"lt")
            decoded = u'<';
        else if (name == u"gt")
            decoded = u'>';
        else if (name == u"quot")
            decoded = u'"';
        else if (name == u"apos")
            decoded = u'\'';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint n = (name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            if (ok && n > 0 && n <= 0x10FFFF)
                decoded = n;
        }
        if (decoded == 0) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&decoded, 1);
        i = semi;
    }
    return out;
}

namespace {
// Where the first of ä ö ü Ä Ö Ü ß at or after from is in text; -1 when there is none.
qsizetype indexOfUmlaut(QStringView text, qsizetype from)
{
    // All of them lie between U+00C4 and U+00FC: sixteen characters at a time are passed while
    // none is in that range (a loop the compiler turns into vector instructions), then one
    // comparison passes every other character.
    auto inRange = [](char16_t u) { return char16_t(u - u'Ä') <= char16_t(u'ü' - u'Ä'); };
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        while (i + 16 <= n) {
            unsigned any = 0;
            for (int k = 0; k < 16; ++k)
                any |= unsigned(inRange(s[i + k]));
            if (any)
                break;
            i += 16;
        }
        if (i >= n)
            break;
        const char16_t u = s[i];
        if (inRange(u) && (u == u'ä' || u == u'Ä' || u == u'ö' || u == u'Ö' || u == u'ü' || u == u'Ü' || u == u'ß'))
            return i;
    }
    return -1;
}
}

QString wandelUmlauteInHtml(QString &html)
{
    qsizetype next = indexOfUmlaut(html, 0);
    if (next < 0)
        return html;
    QString out;
    out.reserve(html.size() + html.size() / 8);
    qsizetype copied = 0;
    // The ranges come in the order of the text: the next umlaut is looked for from the last.
    auto convert = [&](qsizetype begin, qsizetype end) {
        if (next >= 0 && next < begin)
            next = indexOfUmlaut(html, begin);
        if (end <= begin || next < 0 || next >= end)
            return;
        out.append(QStringView(html).mid(copied, begin - copied));
        QString piece = html.mid(begin, end - begin);
        out.append(wandelUmlaute(piece));
        copied = end;
    };
    // Past the last of them nothing is left to do.
    HtmlTokens::scanWhile(html, [&](const HtmlTokens::Token &t) {
        switch (t.kind) {
        case HtmlTokens::Kind::Text:
        case HtmlTokens::Kind::RcData:
            convert(t.begin, t.end);
            break;
        case HtmlTokens::Kind::StartTag:
            for (const HtmlTokens::Attribute &a : t.attributes)
                convert(a.valueBegin, a.valueEnd);
            break;
        default:
            break;
        }
        return next >= 0;
    });
    if (copied == 0)
        return html;
    out.append(QStringView(html).mid(copied));
    html = std::move(out);
    return html;
}

void declareCharset(QString &page, const QString &metaTag)
{
    // Past blanks, comments, the document type and the start tags of html and head.
    const QStringView text(page);
    const qsizetype n = text.size();
    qsizetype at = 0;
    qsizetype p = 0;
    auto tagEnd = [&](qsizetype from) {
        const qsizetype gt = text.indexOf(u'>', from);
        return gt < 0 ? n : gt + 1;
    };
    auto startTag = [&](QLatin1StringView name) {
        if (p + 1 + name.size() >= n || text.at(p) != u'<'
            || text.mid(p + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            return false;
        const QChar after = text.at(p + 1 + name.size());
        return after.isSpace() || after == u'>' || after == u'/';
    };
    while (p < n) {
        if (text.at(p).isSpace()) {
            ++p;
        } else if (text.mid(p).startsWith(u"<!--")) {
            const qsizetype end = text.indexOf(u"-->", p + 4);
            p = end < 0 ? n : end + 3;
        } else if (text.mid(p).startsWith(u"<!")) {
            at = p = tagEnd(p);
        } else if (startTag(QLatin1StringView("html")) || startTag(QLatin1StringView("head"))) {
            at = p = tagEnd(p);
        } else {
            break;
        }
    }
    page.insert(at, at > 0 ? QStringLiteral("\r\n") + metaTag : metaTag + QStringLiteral("\r\n"));
}

QString wandelUmlaute(QString &text)
{
    auto entity = [](char16_t c) -> const char * {
        switch (c) {
        case u'ä': return "&auml;";
        case u'Ä': return "&Auml;";
        case u'ö': return "&ouml;";
        case u'Ö': return "&Ouml;";
        case u'ü': return "&uuml;";
        case u'Ü': return "&Uuml;";
        case u'ß': return "&szlig;";
        default: return nullptr;
        }
    };
    // One pass; a text without these letters stays as it is.
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = begin + text.size();
    const char16_t *p = begin;
    while (p != end && (*p < u'Ä' || !entity(*p)))
        ++p;
    if (p == end)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const char16_t *run = begin;
    for (; p != end; ++p) {
        if (const char *e = *p < u'Ä' ? nullptr : entity(*p)) {
            out.append(QStringView(run, p));
            out.append(QLatin1String(e));
            run = p + 1;
        }
    }
    out.append(QStringView(run, end));
    text = std::move(out);
    return text;
}

