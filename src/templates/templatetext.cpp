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

