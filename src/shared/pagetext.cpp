/*
 * Turns page text into bytes and back, and adjusts its head and body. Pages go out as UTF-8 with
 * one charset meta element (charsetMetaTag); a saved page comes back as UTF-8 when its first 4096
 * bytes declare it, else as Windows-1252. dropCharsetDeclarations and pageBodyAttributes read
 * pasted page text through HtmlTokens, and each first checks cheaply for the word it needs, so
 * text without that word is never tokenized. addBodyAttributes then carries the collected body
 * attributes onto the start tag of the layout's page. dropCharsetDeclarations collects its
 * removals as cuts and applies them after the scan, so the offsets the scan reports stay valid
 * while it runs.
 */
#include "pagetext.h"

#include "htmlescape.h"
#include "htmltokens.h"
#include "windows1252.h"
#include "uilanguage.h"
#include "exporttext.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace ExportText;

QString charsetMetaTag()
{
    return QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>");
}

QByteArray encodePage(const QString &text) { return text.toUtf8(); }

namespace {
// Whether text holds "charset" in any letter case, as QString::contains(…, Qt::CaseInsensitive)
// finds it, without folding the case of every character: places whose first two characters
// are no "ch" in any case are passed sixteen at a time. The one other character that folds
// to one of its letters (ſ, to s) sends the text to the folding search.
bool holdsCharsetWord(QStringView text)
{
    const QLatin1StringView word("charset");
    if (text.contains(u'ſ'))
        return text.contains(word, Qt::CaseInsensitive);
    const qsizetype length = word.size();
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    auto mayBeginAt = [](const char16_t *at) {
        // OR-ing with 0x20 maps ASCII upper case to lower case: only 'C' and 'c' give 'c', and
        // only 'H' and 'h' give 'h'. The bitwise & evaluates both tests without short-circuiting.
        return unsigned((at[0] | 0x20) == u'c') & unsigned((at[1] | 0x20) == u'h');
    };
    // i + length <= n keeps only the places where the whole word still fits. For "charset" (7
    // characters) in a text of 10 characters, i runs from 0 to 3.
    for (qsizetype i = 0; i + length <= n; ++i) {
        i = skipSixteens(s, i, n, mayBeginAt);
        qsizetype k = 0;
        // Each character gets the same 0x20 fold and is compared with the word, which is all lower
        // case, so "CharSet" reaches k = 7.
        while (k < length && i + k < n && (s[i + k] | 0x20) == word.at(k).unicode())
            ++k;
        if (k == length)
            return true;
    }
    return false;
}
}

void dropCharsetDeclarations(QString &html)
{
    // A text without the word is returned unchanged and is never tokenized.
    if (!holdsCharsetWord(html))
        return;
    QList<Cut> cuts;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind != HtmlTokens::Kind::StartTag || !HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("meta")))
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            // Character references in the value are decoded before the trimmed, case-insensitive
            // comparison.
            const QString value = HtmlTokens::decodeReferences(QStringView(html).mid(a.valueBegin, a.valueEnd - a.valueBegin));
            const bool declares = HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("charset"))
                || (HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("http-equiv"))
                    && value.trimmed().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0);
            if (declares) {
                // The whole element is cut and nothing is put in its place. The return stops at
                // the first declaring attribute, so a tag with both charset and http-equiv is cut
                // only once.
                cuts.append({ t.begin, t.end, QString() });
                return;
            }
        }
    });
    if (!cuts.isEmpty())
        html = applyCuts(html, cuts);
}

QString decodePage(const QByteArray &bytes)
{
    static const QRegularExpression declared(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*utf-?8"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to exactly one character, so the pattern sees the raw bytes whatever
    // their encoding. The element charsetMetaTag writes matches, and so do <meta charset="UTF8">
    // and spaces around "=".
    const QString head = QString::fromLatin1(bytes.left(4096));
    if (head.contains(declared))
        return QString::fromUtf8(bytes);
    // A page with no UTF-8 declaration in its first 4096 bytes is read as Windows-1252.
    return fromWindows1252(bytes);
}

QList<std::pair<QString, QString>> pageBodyAttributes(QStringView html)
{
    QList<std::pair<QString, QString>> attributes;
    // A text without body tag text gives an empty list and is not tokenized.
    if (!HtmlTokens::holdsTagText(html, QLatin1StringView("body")))
        return attributes;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind != HtmlTokens::Kind::StartTag || !HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("body")))
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            const QString name = html.mid(a.nameBegin, a.nameEnd - a.nameBegin).toString().toLower();
            // Only the first value of each lower-cased name is kept, across all body tags. <body
            // onload="a()"><body ONLOAD="b()" class="x"> gives onload = a() and class = x.
            if (std::none_of(attributes.cbegin(), attributes.cend(), [&](const auto &e) { return e.first == name; }))
                attributes.append({ name, HtmlTokens::decodeReferences(html.mid(a.valueBegin, a.valueEnd - a.valueBegin)) });
        }
    });
    return attributes;
}

void addBodyAttributes(QString &page, const QList<std::pair<QString, QString>> &attributes)
{
    if (attributes.isEmpty())
        return;
    std::optional<HtmlTokens::Token> body;
    // scanWhile goes on while the callback returns true. The callback returns false once it holds
    // the first body start tag, so later body tags are never looked at.
    HtmlTokens::scanWhile(page, [&](const HtmlTokens::Token &t) {
        if (t.kind == HtmlTokens::Kind::StartTag && HtmlTokens::nameIs(page, t.nameBegin, t.nameEnd, QLatin1StringView("body")))
            body = t;
        return !body;
    });
    if (!body)
        return;
    QString added;
    for (const auto &[name, value] : attributes) {
        // The name is compared case-insensitively with the tag's own attributes. If the tag
        // already has ONLOAD, the collected onload is dropped and the tag's own value stays.
        const bool present = std::any_of(body->attributes.cbegin(), body->attributes.cend(), [&](const HtmlTokens::Attribute &a) {
            return QStringView(page).mid(a.nameBegin, a.nameEnd - a.nameBegin).compare(name, Qt::CaseInsensitive) == 0;
        });
        // Only names a browser reads as one attribute go in.
        const bool plainName = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            return c.unicode() > 0x20 && c != u'"' && c != u'\'' && c != u'>' && c != u'/' && c != u'=' && c != u'<';
        });
        if (!present && plainName)
            added += u' ' + name + QStringLiteral("=\"") + htmlEscape(value) + u'"';
    }
    // Before ">": a "/" before them is no part of a name or value.
    page.insert(body->end - 1, added);
}
