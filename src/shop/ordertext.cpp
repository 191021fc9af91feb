#include "ordertext.h"

#include "htmlescape.h"
#include "shopsettings.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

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

bool priceTooLarge(const QString &text, const QLocale &locale, double largest)
{
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    return ok && !std::isnan(v) && (std::isinf(v) || v > largest);
}

QString priceBoxText(double price, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(price, 'g', 15);
}

QString priceText(double price) { return QString::number(price, 'f', 2); }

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

    QString h = QStringLiteral("<form name='form") + nr + QStringLiteral("' >");
    h += htmlEscape(a.name) + QStringLiteral(", ");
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

std::optional<QString> withShopScriptReferences(const QString &script)
{
    if (script.contains(QLatin1String("gvrshop.js")))
        return std::nullopt;
    return script + shopScriptReferences();
}

std::optional<qint64> formArticleNumber(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^form([0-9]{1,18})$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

QString formName(qint64 nummer) { return QStringLiteral("form") + QString::number(nummer); }
