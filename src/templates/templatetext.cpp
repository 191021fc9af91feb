#include "templatetext.h"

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
    QVarLengthArray<qsizetype, 64> at;
    for (qsizetype p = text.indexOf(placeholder, qMax<qsizetype>(0, from)); p >= 0;
         p = text.indexOf(placeholder, p + placeholder.size()))
        at.append(p);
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

QString htmlEscape(const QString &text)
{
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            break;
    }
    if (i == text.size())
        return text;
    QString out = text.left(i);
    out.reserve(text.size() + 16);
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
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

QString wandelUmlaute(QString &text)
{
    static const std::array<std::pair<char16_t, const char *>, 7> table { {
        { u'ä', "&auml;" },
        { u'Ä', "&Auml;" },
        { u'ö', "&ouml;" },
        { u'Ö', "&Ouml;" },
        { u'ü', "&uuml;" },
        { u'Ü', "&Uuml;" },
        { u'ß', "&szlig;" },
    } };
    for (const auto &[c, entity] : table) {
        if (text.contains(QChar(c)))
            text.replace(QChar(c), QLatin1String(entity));
    }
    return text;
}

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> cp1252High { {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
} };

int cp1252Byte(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return int(u);
    for (int i = 0; i < 32; ++i) {
        if (cp1252High[i] != 0 && cp1252High[i] == u)
            return 0x80 + i;
    }
    return -1;
}
}

QByteArray toAnsi(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char *w = out.data();
    qsizetype used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = p[i];
        if (u < 0x80) {
            w[used++] = char(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            u = QChar::surrogateToUcs4(char16_t(u), p[i + 1]);
            ++i;
        }
        const int b = cp1252Byte(u);
        if (b >= 0) {
            w[used++] = char(b);
            continue;
        }
        // A numeric character reference takes more room than the character.
        const QByteArray ref = "&#" + QByteArray::number(quint32(u)) + ';';
        out.resize(out.size() + ref.size());
        w = out.data();
        memcpy(w + used, ref.constData(), ref.size());
        used += ref.size();
    }
    out.resize(used);
    return out;
}

QString fromAnsi(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && cp1252High[b - 0x80] != 0)
            out += QChar(cp1252High[b - 0x80]);
        else
            out += QChar(b);
    }
    return out;
}
