/*
 * Converts colours between the "RRGGBB" text the settings keep and the 0xBBGGRR window value. Val
 * reads a leading number, decimal or "&H" hex, as the classic runtime does. HtmlColorToWin and
 * WinColorToHtml swap the outer byte pairs of six hex digits. The int and QColor forms go through
 * the "&H" text and Val, so every conversion shares Val's reading of hex.
 */
#include "colours.h"

#include <cmath>
#include <limits>

double Val(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\n' || text.at(i) == u'\r'))
            ++i;
    };
    skipBlanks();
    // The hex form stops at the first character that is no hex digit, or after sixteen digits.
    if (i + 1 < n && text.at(i) == u'&' && (text.at(i + 1) == u'H' || text.at(i + 1) == u'h')) {
        i += 2;
        qint64 v = 0;
        int digits = 0;
        while (i < n && digits < 16) {
            const int d = QChar(text.at(i)).isDigit() ? text.at(i).unicode() - u'0'
                          : (text.at(i).toLower() >= u'a' && text.at(i).toLower() <= u'f')
                              ? text.at(i).toLower().unicode() - u'a' + 10
                              : -1;
            if (d < 0)
                break;
            v = v * 16 + d;
            ++digits;
            ++i;
        }
        // Up to eight hex digits are a 32-bit value with its sign, as the runtime reads them.
        if (digits <= 8 && v > 0x7FFFFFFF)
            v -= 0x100000000LL;
        return double(v);
    }
    double sign = 1;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        if (text.at(i) == u'-')
            sign = -1;
        ++i;
    }
    QString digits;
    bool point = false;
    // Blanks between digits are passed over, so "1 2" reads as 12. Only ASCII digits count, and a
    // second point ends the number.
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c == u'.' && !point) {
            point = true;
            digits += c;
        } else if (c != u' ')
            break;
        ++i;
    }
    if (digits.isEmpty() || digits == QLatin1String("."))
        return 0;
    return sign * digits.toDouble();
}

std::optional<QString> WinColorToHtml(const QString &value)
{
    // The range check comes before the cast to qint32, so the cast only ever sees a value that
    // fits.
    const double v = std::round(Val(value));
    if (v > double(std::numeric_limits<qint32>::max()) || v < double(std::numeric_limits<qint32>::min()))
        return std::nullopt;
    const quint32 bits = static_cast<quint32>(static_cast<qint32>(v));
    QString hex = QString::number(bits, 16).toUpper();
    // Only the low 24 bits matter: -1 gives "FFFFFFFF", which is cut to "FFFFFF".
    if (hex.size() > 6)
        hex = hex.right(6);
    hex = hex.rightJustified(6, u'0');
    // The digits are BBGGRR and are turned around to RRGGBB: 255 gives "0000FF", which becomes
    // "FF0000".
    return hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

QString HtmlColorToWin(const QString &htmlColour)
{
    QString s = htmlColour;
    // Short text is padded on the right ("FF" becomes "FF0000"). "#RRGGBB" is seven long and loses
    // the "#" through right(6).
    if (s.size() < 6)
        s = s.leftJustified(6, u'0');
    else if (s.size() > 6)
        s = s.right(6);
    // For example, "FF8000" becomes "&H0080FF".
    return QStringLiteral("&H") + s.mid(4, 2) + s.mid(2, 2) + s.mid(0, 2);
}

int htmlColourToWinValue(const QString &htmlColour)
{
    return static_cast<int>(Val(HtmlColorToWin(htmlColour)));
}

QColor htmlColourToQColor(const QString &htmlColour)
{
    const int v = htmlColourToWinValue(htmlColour);
    // v is 0xBBGGRR, so red is the low byte.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QString bareColour(const QString &typed)
{
    QString colour = typed.trimmed();
    while (colour.startsWith(u'#'))
        colour.remove(0, 1);
    return colour.trimmed();
}

QString qColorToHtmlColour(const QColor &colour)
{
    // Each channel is 0..255, so the value is at most 0xFFFFFF and is passed as decimal text
    // through WinColorToHtml.
    return WinColorToHtml(QString::number(colour.red() | (colour.green() << 8) | (colour.blue() << 16)))
        .value_or(QStringLiteral("000000"));
}
