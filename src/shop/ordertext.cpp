/*
 * Turns article data and shop settings into the HTML and script of order forms and the basket
 * block, and reads and writes price text. parsePrice reads prices with the user's locale.
 * priceText writes them into the page with a dot and two decimals, after orderPrices has put
 * defaults in place of missing prices. Names go into the HTML escaped and into script strings
 * through scriptString. formName and formArticleNumber write and read the "form" plus number names
 * that tie each form to its article.
 */
#include "ordertext.h"

#include "htmlescape.h"
#include "shopsettings.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

// nullopt for text that is empty, not a number, not finite, negative or above largest; zero is
// accepted.
std::optional<double> parsePrice(const QString &text, const QLocale &locale, double largest)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > largest)
        return std::nullopt;
    return v;
}

// True only when the text parses and the value is infinite or above largest. Empty text or text
// that is no number gives false, so it is left to the other checks.
bool priceTooLarge(const QString &text, const QLocale &locale, double largest)
{
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    return ok && !std::isnan(v) && (std::isinf(v) || v > largest);
}

// Up to 15 significant digits and no group separator, so parsePrice can read the text back with
// the same locale; for example 1234.5 in a German locale gives "1234,5".
QString priceBoxText(double price, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(price, 'g', 15);
}

// Always written with a dot, whatever the locale, for example 9.999 gives "10.00".
QString priceText(double price) { return QString::number(price, 'f', 2); }

// A euro price of 0 or one that cannot be read becomes 1. A dollar price of 0 or one that cannot
// be read becomes euro × 1.5. For example, with both empty the result is 1 and 1.5; "2,00" in a
// German locale with no dollar price gives 2 and 3.
std::pair<double, double> orderPrices(const QString &euroText, const QString &dollarText, const QLocale &locale)
{
    double euro = parsePrice(euroText, locale).value_or(0);
    if (euro == 0)
        euro = 1;
    double dollar = parsePrice(dollarText, locale, kLargestDollarPrice).value_or(0);
    if (dollar == 0)
        dollar = euro * 1.5;
    return { euro, dollar };
}

QString publishedPriceNote(const QString &euroText, const QString &dollarText, const QLocale &locale, bool english,
                           bool storedArticle)
{
    // No note while either price is too large; that case is refused elsewhere.
    if (priceTooLarge(euroText, locale) || priceTooLarge(dollarText, locale, kLargestDollarPrice))
        return QString();
    QStringList notes;
    const std::optional<double> euro = parsePrice(euroText, locale);
    // The euro note appears when the price reads as 0, or when it cannot be read and the article
    // is stored.
    if (euro ? *euro == 0 : storedArticle)
        notes << (english ? QStringLiteral("A euro price of 0, an empty one or one that is no number is published as "
                                           "1.00 EUR.")
                          : QStringLiteral("Ein Euro-Preis von 0, ein leerer oder einer, der keine Zahl ist, wird als "
                                           "1.00 EUR veröffentlicht."));
    // A price goes out with two decimals: one that has more is published rounded.
    auto rounded = [&](const std::optional<double> &price, const QString &typed, const QString &currency,
                       const QString &german, const QString &englishName) {
        // A price counts as rounded when its two-decimal text reads back as a different value, for
        // example 1.234 is published as "1.23".
        if (!price || *price == 0 || priceText(*price).toDouble() == *price)
            return;
        notes << (english ? QStringLiteral("The %1 price %2 is published rounded, as %3 %4.")
                          : QStringLiteral("Der %1-Preis %2 wird gerundet als %3 %4 veröffentlicht."))
                     .arg(english ? englishName : german, typed.trimmed(), priceText(*price), currency);
    };
    rounded(euro, euroText, QStringLiteral("EUR"), QStringLiteral("Euro"), QStringLiteral("euro"));
    rounded(parsePrice(dollarText, locale, kLargestDollarPrice), dollarText, QStringLiteral("USD"),
            QStringLiteral("Dollar"), QStringLiteral("dollar"));
    return notes.join(u' ');
}

// True when any code point is right-to-left, an Arabic number or a bidirectional control.
// orderFormHtml then wraps the name in bdi, so the name cannot reorder the price text that follows
// it.
bool nameNeedsIsolation(const QString &name)
{
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString scriptString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\'': out += QStringLiteral("\\'"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'<': out += QStringLiteral("\\x3C"); break;
        case u'>': out += QStringLiteral("\\x3E"); break;
        case u'&': out += QStringLiteral("\\x26"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (u < 0x20 || u >= 0x7f)
                out += QStringLiteral("\\u") + QString::number(int(u), 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    return out;
}

QString orderFormHtml(const OrderArticle &a, const ShopSettings &s, const QLocale &locale)
{
    const auto [euro, dollar] = orderPrices(a.euroText, a.dollarText, locale);
    const QString nr = QString::number(a.nummer);
    const QString euroText = priceText(euro);
    const QString dollarText = priceText(dollar);
    const QString label = s.warenkorb ? (s.deutsch ? QStringLiteral("in den Warenkorb") : QStringLiteral("add to basket"))
                                      : (s.deutsch ? QStringLiteral("zur Bestellung") : QStringLiteral("order article"));
    const QString function = s.warenkorb ? QStringLiteral("artikelinwako") : QStringLiteral("artikelbestellen");
    const QString sprache = s.deutsch ? QStringLiteral("'DEU'") : QStringLiteral("'ENG'");

    // The form is named after the article number, and the script below reaches its quantity field
    // and button as document.form plus that number.
    QString h = QStringLiteral("<form name='form") + nr + QStringLiteral("' >");
    h += (nameNeedsIsolation(a.name) ? QStringLiteral("<bdi>") + htmlEscape(a.name) + QStringLiteral("</bdi>")
                                     : htmlEscape(a.name))
        + QStringLiteral(", ");
    h += s.dollar ? dollarText + QStringLiteral(" USD :&nbsp;") : euroText + QStringLiteral(" EUR :&nbsp;");
    if (s.stueckzahlFeld)
        h += QStringLiteral("<input id='anzahl' name='anzahl' value='1' size=3>")
            + (s.deutsch ? QStringLiteral(" Stück&nbsp;") : QStringLiteral(" items&nbsp;"));
    h += QStringLiteral("<BUTTON type='button' name='mybutton'>") + label + QStringLiteral("<script>")
        + QStringLiteral(" function my_onclick() {") + CRLF;
    h += QStringLiteral("     ") + function + u'(' + nr + QStringLiteral(", '") + scriptString(a.name)
        + QStringLiteral("', ") + euroText + QStringLiteral(", ") + dollarText;
    h += s.stueckzahlFeld ? QStringLiteral(", document.form") + nr + QStringLiteral(".anzahl.value")
                          : QStringLiteral(", 1");
    // With the basket, the call ends with the language and the basket page. With a direct order,
    // it ends with the shop ID, unquoted and trimmed, then the language and the currency.
    if (s.warenkorb)
        h += QStringLiteral(", ") + sprache + QStringLiteral(", '") + scriptString(s.wakoSeite().trimmed()) + u'\'';
    else
        h += QStringLiteral(", ") + s.shopId.trimmed() + QStringLiteral(", ") + sprache
            + (s.dollar ? QStringLiteral(", 'USD'") : QStringLiteral(", 'EUR'"));
    h += QStringLiteral("); ") + CRLF + QStringLiteral("  }") + CRLF;
    h += QStringLiteral("document.form") + nr + QStringLiteral(".mybutton.onclick = my_onclick ") + CRLF;
    h += QStringLiteral("</script></BUTTON></form>");
    return h;
}

QString basketBlockHtml(const ShopSettings &s)
{
    QString h = QStringLiteral("<b>") + (s.deutsch ? QStringLiteral("Inhalt") : QStringLiteral("Content"))
        + QStringLiteral(": </b>") + CRLF;
    h += QStringLiteral("<SCRIPT type=text/javascript><!--") + CRLF;
    h += QStringLiteral("wakozeigen(") + s.shopId.trimmed() + u','
        + (s.deutsch ? QStringLiteral("'DEU',") : QStringLiteral("'ENG',"))
        + (s.dollar ? QStringLiteral("'USD'") : QStringLiteral("'EUR'")) + QStringLiteral("); ") + CRLF;
    h += QStringLiteral("// -->") + CRLF;
    h += QStringLiteral("</SCRIPT></P>");
    return h;
}

QString shopScriptReferences()
{
    return CRLF + QStringLiteral("<SCRIPT src='gvrshop.js' type='text/javascript'></SCRIPT>") + CRLF
        + QStringLiteral("<SCRIPT src='cookiefunctions.js' type='text/javascript'></SCRIPT>") + CRLF;
}

// nullopt when the script already names gvrshop.js, so the references are never added twice.
std::optional<QString> withShopScriptReferences(const QString &script)
{
    if (script.contains(QLatin1String("gvrshop.js")))
        return std::nullopt;
    return script + shopScriptReferences();
}

// At most 18 digits, so toLongLong always fits into qint64. "form42" gives 42; "form" and
// "form42a" give nullopt. Leading zeros are accepted: "form007" gives 7, although formName(7)
// writes "form7".
std::optional<qint64> formArticleNumber(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^form([0-9]{1,18})$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

QString formName(qint64 nummer) { return QStringLiteral("form") + QString::number(nummer); }
