/*
 * Escapes text for HTML element content, for attribute values with or without quotes, and for
 * style sheets. Both HTML forms share one pass that returns the input itself when nothing needs
 * escaping.
 */
#include "htmlescape.h"

namespace {

// Whether c stands for itself in the place the text goes.
bool plain(QChar c, bool unquoted)
{
    switch (c.unicode()) {
    case u'&':
    case u'<':
    case u'>':
    case u'"':
    case u'\'':
        return false;
    case u'=':
    case u'`':
        return !unquoted;
    default:
        return !unquoted || !c.isSpace();
    }
}

// Scans for the first character that needs a reference: "abc" returns unchanged, while "a<b"
// copies "a" and escapes from there on.
QString escaped(const QString &text, bool unquoted)
{
    qsizetype i = 0;
    while (i < text.size() && plain(text.at(i), unquoted))
        ++i;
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
        default:
            if (plain(c, unquoted))
                out += c;
            else
                out += QLatin1String("&#") + QString::number(c.unicode()) + u';';
        }
    }
    return out;
}

} // namespace

QString htmlEscape(const QString &text) { return escaped(text, false); }

QString htmlUnquotedEscape(const QString &text) { return escaped(text, true); }

QString cssEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each listed character becomes a hex escape followed by a space that ends it: ";" gives
        // "\3b ".
        if (u < 0x20 || u == 0x7f || u == u'<' || u == u'>' || u == u'{' || u == u'}' || u == u';' || u == u'\\')
            out += u'\\' + QString::number(int(u), 16) + u' ';
        else
            out += c;
    }
    return out;
}
