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

