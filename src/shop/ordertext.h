#pragma once

#include <QLocale>
#include <QString>

#include <optional>

struct ShopSettings;

// The HTML that ties a page to the shop service: the order form of an article, the basket
// block and the references to the two shop scripts. Pure functions.
//
// Text goes into the HTML escaped: names as HTML text, and inside the button's script as
// script strings (scriptString). The shop ID and the article number are digits only; the
// caller checks the shop ID (shopIdProblem) and the basket page (basketPageProblem) first.

// The largest price the shop takes. A larger one is a slip of the keyboard, and near the
// largest double its dollar price (times 1.5) would no longer be a finite number.
inline constexpr double kLargestPrice = 10'000'000;
// The dollar price of the largest euro price.
inline constexpr double kLargestDollarPrice = kLargestPrice * 1.5;

// A price as typed in the locale: a finite number from 0 to largest, else nullopt
// ("abc", "-1", "inf", "nan", "1,7e308", empty).
std::optional<double> parsePrice(const QString &text, const QLocale &locale, double largest = kLargestPrice);
// A number in the locale that is no usable price for its size: above largest, or not finite
// ("1,7e308", "inf").
bool priceTooLarge(const QString &text, const QLocale &locale, double largest = kLargestPrice);
// A price as the box shows it in the locale (no thousands separator).
QString priceBoxText(double price, const QLocale &locale);
// A price in the HTML: two decimals, "." as separator, no thousands separator.
QString priceText(double price);

// The order form's values as the shop window shows them.
struct OrderArticle
{
    qint64 nummer = 0;
    QString name;     // German or English name, by the settings' language
    QString euroText; // the price boxes as typed
    QString dollarText;
};

// The two prices the form passes: the euro price, 1 when it is 0 or no number; the dollar
// price, the euro price times 1.5 when it is 0 or no number.
std::pair<double, double> orderPrices(const QString &euroText, const QString &dollarText, const QLocale &locale);

// What the shop window says under the price boxes when the order form would not show and
// pass the prices as typed: a euro price of 0 goes out as 1.00 EUR (orderPrices), and so does
// an empty one or one that is no number of a stored article (a new one with such a price is
// never written, and so never inserted: "S&peichern" says why); a price with more than two
// decimals goes out rounded (0.001 as 0.00). Empty when both go out as typed; a price too
// large is refused elsewhere.
QString publishedPriceNote(const QString &euroText, const QString &dollarText, const QLocale &locale, bool english,
                           bool storedArticle);

// Whether a name holds text of another direction (right-to-left letters, Arabic digits) or a
// direction control (U+202A to U+202E, U+2066 to U+2069): on the page such a name stands in
// an isolate of its own, so it neither reverses nor reorders the price and button after it.
bool nameNeedsIsolation(const QString &name);

// The order form of one article (lines end in CR LF). A name that needs it stands in <bdi>.
QString orderFormHtml(const OrderArticle &article, const ShopSettings &settings, const QLocale &locale);
// The basket block (closes a paragraph it does not open).
QString basketBlockHtml(const ShopSettings &settings);

// The text appended to the page's script box: the references of gvrshop.js and
// cookiefunctions.js, each on a line of its own.
QString shopScriptReferences();
// The script box with the references added, or nullopt when it mentions "gvrshop.js"
// already (case-sensitive, anywhere).
std::optional<QString> withShopScriptReferences(const QString &script);

// The article number in an order form's name: "form" followed by digits only; nullopt for
// any other name ("Form12", "form12a", "formform12", "form").
std::optional<qint64> formArticleNumber(const QString &formName);
// The name of an article's order form.
QString formName(qint64 nummer);

// A JavaScript string literal's content for text placed between single quotes: backslash,
// quotes and "<" escaped, line ends and other control characters as escapes, every
// character outside ASCII as \uXXXX (so no later encoding of the page touches it).
QString scriptString(const QString &text);
