#include "localaddresses.h"

#include "htmltokens.h"
#include "uilanguage.h"
#include "exporttext.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>


using namespace ExportText;

bool holdsLocalAddress(QStringView value)
{
    static const QString scheme = QStringLiteral("file:");
    QString stripped;
    if (value.contains(u'\t') || value.contains(u'\n') || value.contains(u'\r')) {
        // A browser removes these from an address before it reads the scheme ("fi\tle:").
        stripped.reserve(value.size());
        for (const QChar c : value)
            if (c != u'\t' && c != u'\n' && c != u'\r')
                stripped += c;
        value = stripped;
    }
    for (qsizetype at = value.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(scheme, at + 1, Qt::CaseInsensitive)) {
        // "file:" as a scheme, not the end of a word ("Profile:").
        if (at == 0)
            return true;
        const QChar before = value.at(at - 1);
        if (!before.isLetterOrNumber() && before != u'+' && before != u'-' && before != u'.')
            return true;
    }
    return false;
}

namespace {
// A text that may hold a local address in some written form ("file:", "&#102;ile:",
// "file&colon;", "fi\tle:", "fi\6c e:"): it holds a reference, a backslash (an escape of the
// style language), or the letters of "file" in any case, with tabs and line breaks between
// them. One pass over the text; false for most pages.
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
    // Where one may begin: "&", a backslash, or "f" in any case before "i" in any case or a tab or
    // line break.
    auto mayBeginAt = [](const char16_t *at) {
        const char16_t next = at[1];
        return unsigned(at[0] == u'&') | unsigned(at[0] == u'\\')
            | (unsigned((at[0] | 0x20) == u'f')
               & (unsigned((next | 0x20) == u'i') | unsigned(next == u'\t') | unsigned(next == u'\n')
                  | unsigned(next == u'\r')));
    };
    for (qsizetype i = 0; i < n; ++i) {
        i = skipSixteens(s, i, n, mayBeginAt);
        if (i < n && (s[i] == u'&' || s[i] == u'\\' || (s[i] | 0x20) == u'f') && beginsOneAt(i))
            return true;
    }
    return false;
}
}

QStringList dropLocalStyleAddresses(QString &css)
{
    QStringList dropped;
    if (!holdsLocalAddress(css) && !css.contains(u'\\'))
        return dropped;
    QList<Cut> cuts;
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
        if (c == u'"' || c == u'\'') {
            begin = i + 1;
            end = begin;
            while (end < n && css.at(end) != c && css.at(end) != u'\n') {
                if (css.at(end) == u'\\')
                    ++end;
                ++end;
            }
            i = qMin(end, n);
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
        }
        if (begin < 0)
            continue;
        end = qMin(end, n);
        QString value = css.mid(begin, end - begin);
        // Escapes of the style language: "\66 ile:" is "file:".
        if (value.contains(u'\\')) {
            QString plain;
            for (qsizetype k = 0; k < value.size(); ++k) {
                if (value.at(k) != u'\\' || k + 1 >= value.size()) {
                    plain += value.at(k);
                    continue;
                }
                qsizetype h = k + 1;
                uint code = 0;
                while (h < value.size() && h < k + 7) {
                    const int digit = QChar::fromLatin1(value.at(h).toLatin1()).digitValue();
                    const char16_t u = value.at(h).unicode();
                    const int hex = digit >= 0 ? digit
                        : (u >= u'a' && u <= u'f') ? u - u'a' + 10
                        : (u >= u'A' && u <= u'F') ? u - u'A' + 10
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
            value = plain;
        }
        if (holdsLocalAddress(value.trimmed())) {
            dropped << value.trimmed();
            cuts.append({ begin, end, QString() });
        }
    }
    if (!cuts.isEmpty())
        css = applyCuts(css, cuts);
    return dropped;
}

QStringList localAddressesIn(QStringView text)
{
    QStringList found;
    static const QString scheme = QStringLiteral("file:");
    for (qsizetype at = text.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(scheme, at + 1, Qt::CaseInsensitive)) {
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace() && !QStringView(u"\"'`<>()").contains(text.at(end)))
            ++end;
        const QStringView address = text.mid(at, end - at);
        if (holdsLocalAddress(text.mid(qMax<qsizetype>(0, at - 1), end - qMax<qsizetype>(0, at - 1))))
            found << address.toString();
    }
    // An address written otherwise ("fi\tle:") is named by the whole text.
    if (found.isEmpty() && holdsLocalAddress(text))
        found << text.trimmed().toString();
    return found;
}

namespace {
// Cuts [begin, end) of text (for cuts) when it holds a local address, and adds the addresses to
// dropped.
void cutWhenLocal(QStringView text, qsizetype begin, qsizetype end, QList<Cut> &cuts, QStringList &dropped)
{
    const QStringView part = text.mid(begin, end - begin);
    if (!holdsLocalAddress(part))
        return;
    dropped += localAddressesIn(part);
    cuts.append({ begin, end, QString() });
}
}

QStringList dropLocalScriptAddresses(QString &script, QStringList *kept)
{
    QStringList dropped;
    if (!holdsLocalAddress(script))
        return dropped;
    QList<Cut> cuts;
    const qsizetype n = script.size();
    // Empties the range [begin, end) when it holds a local address.
    auto check = [&](qsizetype begin, qsizetype end) { cutWhenLocal(script, begin, end, cuts, dropped); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n && script.at(j) != c && (c == u'`' || script.at(j) != u'\n')) {
                if (script.at(j) == u'\\')
                    ++j;
                ++j;
            }
            check(i + 1, qMin(j, n));
            i = j;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'/') {
            qsizetype j = script.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            check(i + 2, j);
            i = j;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j;
            check(i + 2, j);
            i = j + 1;
        }
    }
    if (!cuts.isEmpty())
        script = applyCuts(script, cuts);
    if (kept)
        *kept += localAddressesIn(script);
    return dropped;
}

QStringList dropLocalAddresses(QString &html, QStringList *inScripts)
{
    QStringList dropped;
    if (!mayHoldLocalAddress(html))
        return dropped;
    QList<Cut> cuts;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind == HtmlTokens::Kind::Comment) {
            // A comment with a local address (the picture data of a pasted office document)
            // shows nothing in any browser: it goes as a whole.
            cutWhenLocal(html, t.begin, t.end, cuts, dropped);
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText
            && HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("script"))) {
            QString script = html.mid(t.begin, t.end - t.begin);
            const QStringList fromScript = dropLocalScriptAddresses(script, inScripts);
            if (!fromScript.isEmpty()) {
                dropped += fromScript;
                cuts.append({ t.begin, t.end, script });
            }
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText
            && HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("style"))) {
            QString css = html.mid(t.begin, t.end - t.begin);
            const QStringList fromCss = dropLocalStyleAddresses(css);
            if (!fromCss.isEmpty()) {
                dropped += fromCss;
                cuts.append({ t.begin, t.end, css });
            }
            return;
        }
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            if (!a.hasValue || a.valueEnd == a.valueBegin)
                continue;
            const QStringView raw = QStringView(html).mid(a.valueBegin, a.valueEnd - a.valueBegin);
            if (!mayHoldLocalAddress(raw))
                continue;
            const QString value = HtmlTokens::decodeReferences(raw);
            QStringList found;
            if (holdsLocalAddress(value)) {
                found << value;
            } else if (HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("style"))) {
                QString css = value; // the address may be written in escapes of the style language
                found = dropLocalStyleAddresses(css);
            }
            if (found.isEmpty())
                continue;
            dropped += found;
            // An unquoted value leaves two quotes, so that the attribute stays an empty one.
            cuts.append({ a.valueBegin, a.valueEnd, a.quote ? QString() : QStringLiteral("\"\"") });
        }
    });
    if (!cuts.isEmpty())
        html = applyCuts(html, cuts);
    return dropped;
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

