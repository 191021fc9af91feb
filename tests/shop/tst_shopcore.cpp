// The shop's headless logic: the order form and basket texts, prices, the checks of shop
// IDs, basket pages, form names and item numbers, the auction texts, the shop settings in the
// project, the article browser, and the shop commands on the fake editor.

#include "articles.h"
#include "basketpages.h"
#include "exportjob.h"
#include "exportrules.h"
#include "auction.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "htmlescape.h"
#include "ordertext.h"
#include "projectdb.h"
#include "shopcommands.h"
#include "shopsettings.h"
#include "testenv.h"
#include "update01.h"

#include "../export/exportfixture.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// A page for the commands: the fake editor and a script box.
class TestPage : public ShopPage
{
public:
    // Every command works on this editor. The tests then read its `pasted` list and its element
    // tree to see where the HTML went.
    FakeHtmlEditor fake;
    // Starts as one blank rather than empty. The commands add the shop script references to it
    // through `setPageScript`, which also counts each write.
    QString script = QStringLiteral(" ");
    // Returned by `headerMode`. `insertRefusals` sets it to make `insertOrderForm` refuse with
    // `HeaderMode` and leave the body and script untouched.
    bool header = false;
    // Counts `showEditor` calls. One successful `insertOrderForm` is expected to show the editor
    // exactly once.
    int editorShown = 0;
    // Counts `setPageScript` calls. This lets tests prove the script references are written once
    // per page and never on a refusal or on a rebuild that finds no form.
    int scriptWrites = 0;

    HtmlEditor *editor() override { return &fake; }
    bool headerMode() const override { return header; }
    void showEditor() override { ++editorShown; }
    QString pageScript() const override { return script; }
    void setPageScript(const QString &s) override
    {
        script = s;
        ++scriptWrites;
    }
    QString windowCaption() const override { return QStringLiteral("Galvora: Tassen"); }
    // The site's page files that a basket page is checked against. The check is case-sensitive, so
    // "Wako_de.htm" counts as outside the site.
    QStringList siteFiles { QStringLiteral("wako_de.htm"), QStringLiteral("wako_en.htm") };
    QStringList sitePageFiles() const override { return siteFiles; }
};

QString settingValue(const QString &key)
{
    // Runs against the project database that the fixture opened in `init`.
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// The fake's body as its element tree holds it (replaced elements by their new HTML).
QString fakeBody(FakeHtmlEditor &fake)
{
    // Builds the body text in element order, so tests can check what comes before or after a form.
    QString out;
    for (const HtmlElement &e : fake.body().children())
        out += e.tagName() == QLatin1String("#html") ? e.innerHTML() : e.outerHTML();
    return out;
}

// Counts rows whose key matches regardless of letter case. This can detect a second row that
// differs from an existing one only in case. It returns -1 when the query fails, which is distinct
// from a real count of 0.
int settingRows(const QString &key)
{
    QSqlQuery q(dbProjekt());
    // `COLLATE NOCASE` makes "ShopId" and "ShopID" count together.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Einstellung = ? COLLATE NOCASE"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Each private slot is one Qt Test function. The matching `_data` slot supplies its rows, and Qt
// runs `init` before and `cleanup` after every function and every data row.
class TestShopCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void orderForm_data();
    void orderForm();
    void namesOfAnotherDirectionStandApart_data();
    void namesOfAnotherDirectionStandApart();
    void hostileNamesLeaveNoLiveScript_data();
    void hostileNamesLeaveNoLiveScript();
    void basketBlock();
    void prices_data();
    void prices();
    void shopIds_data();
    void shopIds();
    void basketPages_data();
    void basketPages();
    void formNames_data();
    void formNames();
    void scriptReferences_data();
    void scriptReferences();
    void redirect_data();
    void redirect();
    void auctionText_data();
    void auctionText();
    void exportedFileName_data();
    void exportedFileName();

    void settingsDefaultsAndRoundTrip();
    void settingsReadKeysOfAnyCase();
    void articleSaveChecks();
    void articlePriceLimits_data();
    void articlePriceLimits();
    void articleBrowserMovesWriteOnlyCheckedEdits();
    void articleBrowserDelete();

    void insertFormAndReferencesOnce();
    void insertRefusals_data();
    void insertRefusals();
    void insertInsideAFormGoesAfterIt();
    void rebuild();
    void basketPagesOfForms_data();
    void basketPagesOfForms();
    void basketPageOutsideSiteIsNoted_data();
    void basketPageOutsideSiteIsNoted();
    void exportListsBasketPageOutsideSite_data();
    void exportListsBasketPageOutsideSite();

private:
    // Created fresh for each test in `init` and released in `cleanup`, so no test sees another's
    // database rows, settings or prompts.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
};

void TestShopCore::init()
{
    // The environment is made first and the project last, so the project opens inside the fresh
    // environment.
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    // Every test reads or writes the project database, so nothing can run without an open project.
    QVERIFY(m_project->isOpen());
    QVERIFY(addTableArtikel()); // the upgrade of every opened project makes it
}

void TestShopCore::cleanup()
{
    // Released in the reverse order of `init`: project, then prompter, then environment.
    m_project.reset();
    m_prompter.reset();
    m_env.reset();
}

// ---- Texts -------------------------------------------------------------------------------------

void TestShopCore::orderForm_data()
{
    // The four flags go straight into the `ShopSettings` fields `deutsch`, `warenkorb`,
    // `stueckzahlFeld` and `dollar`. The expected text is the whole form, compared character for
    // character.
    QTest::addColumn<bool>("deutsch");
    QTest::addColumn<bool>("warenkorb");
    QTest::addColumn<bool>("feld");
    QTest::addColumn<bool>("dollar");
    QTest::addColumn<QString>("expected");

    // In basket mode the button calls `artikelinwako` with the quantity box and the German basket
    // page. Both prices are passed: 12.50 typed, and 18.75 = 12.5 × 1.5, derived because the
    // dollar box is empty.
    QTest::newRow("worked example: basket, German, quantity, euro")
        << true << true << true << false
        << QStringLiteral("<form name='form7' >Tasse, 12.50 EUR :&nbsp;<input id='anzahl' name='anzahl' value='1' "
                          "size=3> Stück&nbsp;<BUTTON type='button' name='mybutton'>in den Warenkorb<script> "
                          "function my_onclick() {\r\n"
                          "     artikelinwako(7, 'Tasse', 12.50, 18.75, document.form7.anzahl.value, 'DEU', "
                          "'wako_de.htm'); \r\n"
                          "  }\r\n"
                          "document.form7.mybutton.onclick = my_onclick \r\n"
                          "</script></BUTTON></form>");
    // With dollar shown, the label reads 18.75 USD, but the call still carries both prices. A
    // direct order calls `artikelbestellen` with quantity 1, the default shop ID 9950, 'DEU' and
    // the currency.
    QTest::newRow("worked example: direct order, one piece, dollar")
        << true << false << false << true
        << QStringLiteral("<form name='form7' >Tasse, 18.75 USD :&nbsp;<BUTTON type='button' name='mybutton'>zur "
                          "Bestellung<script> function my_onclick() {\r\n"
                          "     artikelbestellen(7, 'Tasse', 12.50, 18.75, 1, 9950, 'DEU', 'USD'); \r\n"
                          "  }\r\n"
                          "document.form7.mybutton.onclick = my_onclick \r\n"
                          "</script></BUTTON></form>");
    // English switches the label, the button text, 'ENG' and the basket page to the English one,
    // wako_en.htm.
    QTest::newRow("English, dollar, no quantity, basket")
        << false << true << false << true
        << QStringLiteral("<form name='form7' >Cup, 18.75 USD :&nbsp;<BUTTON type='button' name='mybutton'>add to "
                          "basket<script> function my_onclick() {\r\n"
                          "     artikelinwako(7, 'Cup', 12.50, 18.75, 1, 'ENG', 'wako_en.htm'); \r\n"
                          "  }\r\n"
                          "document.form7.mybutton.onclick = my_onclick \r\n"
                          "</script></BUTTON></form>");
    // A direct order with a quantity box passes the box's value instead of 1 and names the
    // currency 'EUR'.
    QTest::newRow("English, quantity, direct order")
        << false << false << true << false
        << QStringLiteral("<form name='form7' >Cup, 12.50 EUR :&nbsp;<input id='anzahl' name='anzahl' value='1' "
                          "size=3> items&nbsp;<BUTTON type='button' name='mybutton'>order article<script> "
                          "function my_onclick() {\r\n"
                          "     artikelbestellen(7, 'Cup', 12.50, 18.75, document.form7.anzahl.value, 9950, 'ENG', "
                          "'EUR'); \r\n"
                          "  }\r\n"
                          "document.form7.mybutton.onclick = my_onclick \r\n"
                          "</script></BUTTON></form>");
}

void TestShopCore::orderForm()
{
    QFETCH(bool, deutsch);
    QFETCH(bool, warenkorb);
    QFETCH(bool, feld);
    QFETCH(bool, dollar);
    QFETCH(QString, expected);
    // Settings start from their defaults; only the four flags under test change.
    ShopSettings s;
    s.deutsch = deutsch;
    s.warenkorb = warenkorb;
    s.stueckzahlFeld = feld;
    s.dollar = dollar;
    // Article number 7 names the form "form7", which `formArticleNumber` reads back when forms are
    // rebuilt. "12,5" is typed German style and the empty dollar text asks for a derived price.
    const OrderArticle a{ 7, deutsch ? QStringLiteral("Tasse") : QStringLiteral("Cup"), QStringLiteral("12,5"),
                          QString() };
    QCOMPARE(orderFormHtml(a, s, kGerman), expected);
}

void TestShopCore::namesOfAnotherDirectionStandApart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isolated");
    // Rows marked false must give exactly the old output with no `<bdi>`. Umlauts, ampersands and
    // brackets do not count as another direction.
    QTest::newRow("plain name: the form as it always was") << QStringLiteral("Tasse 12") << false;
    QTest::newRow("umlauts and signs") << QStringLiteral("Tüte & Co. (groß)") << false;
    // Direction overrides, an isolate character and right-to-left scripts, with or without their
    // own digits, all set `isolated`.
    QTest::newRow("right-to-left override") << QStringLiteral("Tasse \u202Egnirts") << true;
    QTest::newRow("left-to-right override") << QStringLiteral("Tasse \u202Dx") << true;
    QTest::newRow("an isolate of its own") << QStringLiteral("Tasse \u2067x") << true;
    QTest::newRow("Hebrew") << QStringLiteral("\u05DB\u05D5\u05E1") << true;
    QTest::newRow("Arabic with Arabic digits") << QStringLiteral("\u0643\u0648\u0628 \u0661\u0662") << true;
}

// A name that could turn or move the text after it (the price, the quantity, the button)
// stands apart in <bdi>; every other name is written as before.
void TestShopCore::namesOfAnotherDirectionStandApart()
{
    QFETCH(QString, name);
    QFETCH(bool, isolated);
    ShopSettings s;
    // Default settings are German, basket mode and euro, as the label ", 12.50 EUR" shows.
    const QString form = orderFormHtml({ 7, name, QStringLiteral("12,5"), QString() }, s, kGerman);
    // The name is HTML-escaped first and then wrapped, so `<bdi>` surrounds the escaped text.
    const QString shown = htmlEscape(name);
    const QString expected = (isolated ? QStringLiteral("<bdi>") + shown + QStringLiteral("</bdi>") : shown)
                             + QStringLiteral(", 12.50 EUR :&nbsp;");
    QVERIFY2(form.startsWith(QStringLiteral("<form name='form7' >") + expected), qPrintable(form));
    // The helper must agree with what the form actually did for the same name.
    QCOMPARE(nameNeedsIsolation(name), isolated);
}

void TestShopCore::hostileNamesLeaveNoLiveScript_data()
{
    // `shown` is the HTML-escaped label outside the script; `inScript` is the single-quoted script
    // literal passed to `artikelinwako`.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("inScript");
    // An apostrophe becomes `&#39;` in the label and `\'` in the literal, so it cannot close
    // either one.
    QTest::newRow("apostrophe") << QStringLiteral("Anna's Tasse") << QStringLiteral("Anna&#39;s Tasse")
                                << QStringLiteral("'Anna\\'s Tasse'");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\b") << QStringLiteral("'a\\\\b'");
    // In the script, `<` and `>` become `\x3C` and `\x3E`. No "</script" can appear inside the
    // literal and end the element early.
    QTest::newRow("script end") << QStringLiteral("</script><script>alert(1)</script>")
                                << QStringLiteral("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;")
                                << QStringLiteral("'\\x3C/script\\x3E\\x3Cscript\\x3Ealert(1)\\x3C/script\\x3E'");
    // CR and LF are written as `\r` and `\n` escapes inside the literal; the label keeps them raw.
    QTest::newRow("line break") << QStringLiteral("Zeile\r\nzwei") << QStringLiteral("Zeile\r\nzwei")
                                << QStringLiteral("'Zeile\\r\\nzwei'");
    QTest::newRow("umlaut") << QString::fromUtf8("Kräutertee") << QString::fromUtf8("Kräutertee")
                            << QStringLiteral("'Kr\\u00e4utertee'");
    QTest::newRow("outside Windows-1252") << QString::fromUtf8("Łódź") << QString::fromUtf8("Łódź")
                                          << QStringLiteral("'\\u0141\\u00f3d\\u017a'");
}

void TestShopCore::hostileNamesLeaveNoLiveScript()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, inScript);
    // Both prices are given here, so nothing is derived: "2" and "3" show as 2.00 and 3.00.
    // Article 3 names the form "form3".
    const QString html = orderFormHtml({ 3, name, QStringLiteral("2"), QStringLiteral("3") }, ShopSettings(), kGerman);
    QVERIFY2(html.contains(QStringLiteral("<form name='form3' >") + shown + QStringLiteral(", 2.00 EUR")),
             qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("artikelinwako(3, ") + inScript + QStringLiteral(", 2.00, 3.00")),
             qPrintable(html));
    // One script element, which ends where the form ends.
    QCOMPARE(html.count(QLatin1String("<script"), Qt::CaseInsensitive), 1);
    QCOMPARE(html.count(QLatin1String("</script"), Qt::CaseInsensitive), 1);
    // Nothing outside ASCII inside the script, so no later encoding of the page changes it.
    const QString script = html.section(QStringLiteral("<script>"), 1).section(QStringLiteral("</script>"), 0, 0);
    for (const QChar c : script)
        QVERIFY2(c.unicode() < 0x80, qPrintable(script));
}

void TestShopCore::basketBlock()
{
    ShopSettings s;
    // Defaults: shop ID 9950, 'DEU' and 'EUR', with a German caption.
    QCOMPARE(basketBlockHtml(s), QStringLiteral("<b>Inhalt: </b>\r\n<SCRIPT type=text/javascript><!--\r\n"
                                                "wakozeigen(9950,'DEU','EUR'); \r\n// -->\r\n</SCRIPT></P>"));
    s.deutsch = false;
    s.dollar = true;
    // The blanks around the ID are trimmed before it goes into the call, which shows 123.
    s.shopId = QStringLiteral(" 123 ");
    QCOMPARE(basketBlockHtml(s), QStringLiteral("<b>Content: </b>\r\n<SCRIPT type=text/javascript><!--\r\n"
                                                "wakozeigen(123,'ENG','USD'); \r\n// -->\r\n</SCRIPT></P>"));
}

void TestShopCore::prices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("numeric");
    // These columns come from `orderPrices` with an empty dollar text. The dollar price is the
    // euro price × 1.5: 12.50 → 18.75, 1234.50 → 1851.75.
    QTest::addColumn<QString>("euroText");   // in the form, with an empty dollar box
    QTest::addColumn<QString>("dollarText");
    QTest::newRow("12,5") << "12,5" << true << "12.50" << "18.75";
    QTest::newRow("0,50") << "0,50" << true << "0.50" << "0.75";
    QTest::newRow("1234,5") << "1234,5" << true << "1234.50" << "1851.75";
    // "0" parses as a number but is not a usable price. Like every rejected price it falls back to
    // 1.00 euro and 1.50 dollar.
    QTest::newRow("0") << "0" << true << "1.00" << "1.50";
    QTest::newRow("empty") << "" << false << "1.00" << "1.50";
    QTest::newRow("abc") << "abc" << false << "1.00" << "1.50";
    QTest::newRow("inf") << "inf" << false << "1.00" << "1.50";
    QTest::newRow("nan") << "nan" << false << "1.00" << "1.50";
    // Negative prices do not parse as numbers at all.
    QTest::newRow("-1") << "-1" << false << "1.00" << "1.50";
    // 10,000,000 is the largest accepted euro price, inclusive; one cent more is refused.
    QTest::newRow("largest price") << "10000000" << true << "10000000.00" << "15000000.00";
    QTest::newRow("above the largest price") << "10000000,01" << false << "1.00" << "1.50";
    QTest::newRow("1e308: no 309-digit price") << "1e308" << false << "1.00" << "1.50";
    // 1.7e308 × 1.5 exceeds the largest double and would give an infinite dollar price, so it must
    // be refused at parse time.
    QTest::newRow("1,7e308: no infinite dollar price") << "1,7e308" << false << "1.00" << "1.50";
}

void TestShopCore::prices()
{
    QFETCH(QString, typed);
    QFETCH(bool, numeric);
    QFETCH(QString, euroText);
    QFETCH(QString, dollarText);
    QCOMPARE(parsePrice(typed, kGerman).has_value(), numeric);
    // Splits the pair of prices that the form would use.
    const auto [euro, dollar] = orderPrices(typed, QString(), kGerman);
    QCOMPARE(priceText(euro), euroText);
    QCOMPARE(priceText(dollar), dollarText);
}

void TestShopCore::shopIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("usable");
    // Usable IDs are ASCII digits only, one to fifteen of them, with no leading zero, so "0"
    // fails. Blanks around the ID are allowed.
    QTest::newRow("9950") << "9950" << true;
    QTest::newRow("blanks around") << " 9950 " << true;
    QTest::newRow("15 digits") << "123456789012345" << true;
    QTest::newRow("16 digits") << "1234567890123456" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading 0") << "0777" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("letter") << "12a" << false;
    // Anything beyond digits is refused, since the ID goes unquoted into the script call.
    QTest::newRow("script") << "1);alert(1)//" << false;
    // Arabic-Indic digits are refused although they are digits.
    QTest::newRow("other digits") << QString::fromUtf8("١٢") << false;
}

void TestShopCore::shopIds()
{
    QFETCH(QString, id);
    QFETCH(bool, usable);
    // An empty problem text means the ID is usable.
    QCOMPARE(shopIdProblem(id).isEmpty(), usable);
}

void TestShopCore::basketPages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("wako_de.htm") << "wako_de.htm" << true;
    QTest::newRow("empty") << "" << false;
    // A folder part and a colon are both refused. Only a plain file name in the site's folder
    // passes.
    QTest::newRow("folder") << "../wako.htm" << false;
    QTest::newRow("address") << "javascript:alert(1)" << false;
    // A quote passes the check because the form writes the name as an escaped script string, as
    // the second half of the test proves.
    QTest::newRow("quote") << "wako'.htm" << true; // escaped in the script string
}

void TestShopCore::basketPages()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(basketPageProblem(name).isEmpty(), usable);
    if (usable) {
        ShopSettings s;
        s.wakoDeu = name;
        const QString html = orderFormHtml({ 1, QStringLiteral("A"), QStringLiteral("1"), QString() }, s, kGerman);
        // Builds the expected literal with `scriptString`, so the escaped name must follow 'DEU'
        // exactly.
        QVERIFY(html.contains(QStringLiteral("'DEU', '") + scriptString(name) + QStringLiteral("'); ")));
    }
}

void TestShopCore::formNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("nummer"); // -1: not an order form
    QTest::newRow("form12") << "form12" << qint64(12);
    // Only lowercase "form" followed by plain decimal digits names an order form. Capitals,
    // suffixes, signs, points and exponents all yield no number.
    QTest::newRow("Form12") << "Form12" << qint64(-1);
    QTest::newRow("form12a") << "form12a" << qint64(-1);
    QTest::newRow("formform12") << "formform12" << qint64(-1);
    QTest::newRow("form") << "form" << qint64(-1);
    QTest::newRow("form1.5") << "form1.5" << qint64(-1);
    QTest::newRow("form1e3") << "form1e3" << qint64(-1);
    QTest::newRow("form-3") << "form-3" << qint64(-1);
}

void TestShopCore::formNames()
{
    QFETCH(QString, name);
    QFETCH(qint64, nummer);
    // An absent optional becomes -1 for comparison with the column.
    const std::optional<qint64> n = formArticleNumber(name);
    QCOMPARE(n.value_or(-1), nummer);
}

void TestShopCore::scriptReferences_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("added");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("other script") << "<script>var a;</script>" << true;
    // nullopt means the references are already there. Any mention of "gvrshop.js", even in a
    // comment, counts.
    QTest::newRow("mentioned in a comment") << "<!-- gvrshop.js -->" << false;
    // The check is case-sensitive, so a mention in capitals does not count and the references are
    // added.
    QTest::newRow("capitals only") << "<!-- GVRSHOP.JS -->" << true;
}

void TestShopCore::scriptReferences()
{
    QFETCH(QString, script);
    QFETCH(bool, added);
    const std::optional<QString> out = withShopScriptReferences(script);
    QCOMPARE(out.has_value(), added);
    // The two script tags are appended after the existing text, each preceded and followed by
    // CRLF.
    if (added)
        QCOMPARE(*out, script
                     + QStringLiteral("\r\n<SCRIPT src='gvrshop.js' type='text/javascript'></SCRIPT>\r\n"
                                      "<SCRIPT src='cookiefunctions.js' type='text/javascript'></SCRIPT>\r\n"));
}

void TestShopCore::redirect_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("usable");
    // Item numbers must be digits only. Empty text, letters and markup are refused before any tag
    // is built.
    QTest::newRow("123456789") << "123456789" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("markup") << "1'><script>alert(1)</script>" << false;
    QTest::newRow("letters") << "12ab" << false;
}

void TestShopCore::redirect()
{
    QFETCH(QString, item);
    QFETCH(bool, usable);
    QCOMPARE(itemNumberProblem(item).isEmpty(), usable);
    if (usable) {
        const QString tag = redirectTag(item);
        // The tag is a refresh with no delay, to `auctionItemHost` plus a fixed path ending in the
        // item number.
        QCOMPARE(tag, QStringLiteral("<meta http-equiv='refresh' content='0; URL=") + auctionItemHost()
                     + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") + item + QStringLiteral("'>"));
        QVERIFY(!scriptHoldsOtherText(tag)); // a second redirect replaces the first without asking
    }
    // Any text other than whitespace or a redirect counts as other text, and replacing it would
    // need the user's consent.
    QVERIFY(scriptHoldsOtherText(QStringLiteral("<script>var a;</script>")));
    QVERIFY(!scriptHoldsOtherText(QStringLiteral("  \n")));
}

void TestShopCore::auctionText_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("copied");
    // As the rows show, the copy runs from a style line, or else from after the head end, through
    // the body end line. Lines holding the head end are dropped and every copied line ends in
    // CRLF.
    QTest::newRow("standard page")
        << "<html>\r\n<head>\r\n<title>T</title>\r\n<STYLE type='text/css'>\r\nbody { }\r\n</STYLE>\r\n</HEAD>\r\n"
           "<BODY>\r\n<p>Tasse</p>\r\n</BODY>\r\n</HTML>\r\n"
        << "<STYLE type='text/css'>\r\nbody { }\r\n</STYLE>\r\n<BODY>\r\n<p>Tasse</p>\r\n</BODY>\r\n";
    QTest::newRow("template page without style line")
        << "<html>\r\n<head>\r\n<link rel='STYLESHEET' href='gvrstyle.css'>\r\n</head><body bgcolor='#fff'>\r\n"
           "<p>Tasse</p>\r\n</body>\r\n</html>\r\n"
        << "<p>Tasse</p>\r\n</body>\r\n";
    QTest::newRow("style and head end on one line")
        << "<head><style>a{}</style></head>\r\n<body>\r\nx\r\n</body>\r\n"
        << "<body>\r\nx\r\n</body>\r\n";
    // Without a body end the copy runs to the end of the page, and the last line still gains a
    // CRLF.
    QTest::newRow("no body end: to the end") << "<style>\r\nx\r\ny" << "<style>\r\nx\r\ny\r\n";
    // A page with neither a style block nor a body start yields empty text.
    QTest::newRow("nothing") << "<html>\r\n<p>nur Text</p>\r\n</html>\r\n" << "";
}

void TestShopCore::auctionText()
{
    QFETCH(QString, page);
    QFETCH(QString, copied);
    // The leading `::` reaches the free function, because this slot shares its name.
    QCOMPARE(::auctionText(page), copied);
}

void TestShopCore::exportedFileName_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("id");
    // A null `QVariant` stands for no pattern at all, as opposed to a pattern text.
    QTest::addColumn<QVariant>("pattern");
    QTest::addColumn<QString>("file");
    // Layout 0 names pages by ID plus ".htm". ID "00" is the home page and becomes index.htm.
    QTest::newRow("standard, empty pattern") << 0 << "0102" << QVariant(QString()) << "0102.htm";
    QTest::newRow("standard, home page") << 0 << "00" << QVariant() << "index.htm";
    // A pattern that is an address is not a file name, so the ID is used instead.
    QTest::newRow("standard, outside address") << 0 << "03" << QVariant("http://x.example/") << "03.htm";
    // A plain file name given as the pattern is used as it stands, which is how the basket page
    // keeps its name.
    QTest::newRow("standard, basket page") << 0 << "04" << QVariant("wako_de.htm") << "wako_de.htm";
    // In layout 2 the `*` in the pattern is replaced by the ID and the result is lowercased:
    // "Seite*.htm" with "0102" → "seite0102.htm".
    QTest::newRow("template, pattern") << 2 << "0102" << QVariant("Seite*.htm") << "seite0102.htm";
}

void TestShopCore::exportedFileName()
{
    QFETCH(int, layout);
    QFETCH(QString, id);
    QFETCH(QVariant, pattern);
    QFETCH(QString, file);
    // Converts the column into the optional that `exportedPageFileName` takes.
    const std::optional<QString> p = pattern.isNull() ? std::nullopt : std::optional<QString>(pattern.toString());
    QCOMPARE(exportedPageFileName(layout, id, p), file);
}

// ---- Settings and articles in the project --------------------------------------------------------

void TestShopCore::settingsDefaultsAndRoundTrip()
{
    ShopSettings s;
    QVERIFY(loadShopSettings(dbProjekt(), s).ok);
    // An empty settings table loads without error and gives exactly the defaults.
    QCOMPARE(s, ShopSettings()); // no rows: the defaults
    QCOMPARE(s.shopId, QStringLiteral("9950"));

    // Values with blanks around them prove that saving stores raw text and loading trims it.
    s.shopId = QStringLiteral("  4711");
    s.stueckzahlFeld = false;
    s.deutsch = false;
    s.warenkorb = false;
    s.wakoDeu = QStringLiteral(" korb.htm ");
    s.wakoEng = QStringLiteral("basket.htm");
    s.dollar = true;
    QVERIFY(saveShopSettings(dbProjekt(), s).ok);
    QCOMPARE(settingValue(QStringLiteral("ShopID")), QStringLiteral("  4711")); // stored unchanged
    // A false flag is stored as "nein".
    QCOMPARE(settingValue(QString::fromUtf8("ShopStückzahl")), QStringLiteral("nein"));
    QCOMPARE(settingValue(QStringLiteral("Shopwako")), QStringLiteral("nein"));

    ShopSettings back;
    QVERIFY(loadShopSettings(dbProjekt(), back).ok);
    QCOMPARE(back.shopId, QStringLiteral("4711")); // read trimmed
    QCOMPARE(back.wakoDeu, QStringLiteral("korb.htm"));
    QVERIFY(!back.stueckzahlFeld && !back.deutsch && !back.warenkorb);
    QVERIFY(!back.dollar); // the currency is not stored
}

void TestShopCore::settingsReadKeysOfAnyCase()
{
    // This key differs in case from the "ShopID" that saving writes, yet loading must still find
    // it.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('ShopId', '123')")));
    // Only the exact text "ja" after trimming means true, as the checks below show.
    QVERIFY(fixture::exec(QString::fromUtf8("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('ShopStückzahl', 'Ja')")));
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('ShopDeutsch', ' ja ')")));
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('Shopwako', 'JA')")));
    // A NULL value must load without error.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('ShopWakoDeu', NULL)")));
    ShopSettings s;
    QVERIFY(loadShopSettings(dbProjekt(), s).ok);
    QCOMPARE(s.shopId, QStringLiteral("123"));
    QVERIFY(!s.stueckzahlFeld); // "Ja" is not "ja"
    QVERIFY(s.deutsch);         // blanks around "ja" are trimmed
    QVERIFY(!s.warenkorb);
    QCOMPARE(s.wakoDeu, QString()); // an empty value reads as an empty text

    // Saving must update the existing mixed-case row rather than add a second one.
    s.shopId = QStringLiteral("456");
    QVERIFY(saveShopSettings(dbProjekt(), s).ok);
    QCOMPARE(settingRows(QStringLiteral("ShopID")), 1); // the "ShopId" row was updated
    QCOMPARE(settingValue(QStringLiteral("ShopId")), QStringLiteral("456"));
}

void TestShopCore::articleSaveChecks()
{
    // The English name and the dollar price are left empty so both are filled in by the check.
    ArticleInput in{ QStringLiteral("Tasse"), QString(), QStringLiteral("10"), QString() };
    ArticleCheck c = checkArticle(in, kGerman);
    QVERIFY(c.ok);
    // An empty English name takes the German one.
    QCOMPARE(c.article.englisch, QStringLiteral("Tasse"));
    QCOMPARE(*c.article.dollar, 15.0);
    // The derived dollar price, 10 × 1.5 = 15, is written back into the input, formatted without
    // decimals.
    QCOMPARE(in.dollar, QStringLiteral("15"));

    ArticleInput bad{ QStringLiteral("Teller"), QString(), QStringLiteral("abc"), QString() };
    c = checkArticle(bad, kGerman);
    // A failed check returns its message and fills in nothing: the English box stays empty.
    QVERIFY(!c.ok);
    QCOMPARE(c.message, QStringLiteral("Der Euro-Preis muß numerisch sein."));
    QCOMPARE(bad.englisch, QStringLiteral("Teller")); // stays in its box
    ArticleInput infinite{ QStringLiteral("X"), QString(), QStringLiteral("inf"), QString() };
    // Infinity is refused like any other text that is not a number.
    QVERIFY(!checkArticle(infinite, kGerman).ok);
}

void TestShopCore::articlePriceLimits_data()
{
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("dollar");
    QTest::addColumn<QString>("message"); // empty: saved
    // Euro prices above 10,000,000 and dollar prices above 15,000,000 (1.5 × the euro limit) are
    // refused, as are infinities and exponents that reach past them.
    const QString euroTooLarge = QStringLiteral("Der Euro-Preis muß numerisch sein und darf höchstens 10.000.000 betragen.");
    const QString dollarTooLarge = QStringLiteral("Der Dollar-Preis muß numerisch sein und darf höchstens 15.000.000 betragen.");
    QTest::newRow("euro near the largest double") << "1,7e308" << "" << euroTooLarge;
    QTest::newRow("euro 1e308") << "1e308" << "" << euroTooLarge;
    QTest::newRow("euro inf") << "inf" << "" << euroTooLarge;
    QTest::newRow("euro just above") << "10000000,5" << "" << euroTooLarge;
    QTest::newRow("euro at the limit") << "10000000" << "" << "";
    QTest::newRow("dollar 1e308") << "10" << "1e308" << dollarTooLarge;
    QTest::newRow("dollar -inf") << "10" << "-inf" << dollarTooLarge;
    // A dollar text that is not a number does not block saving; only a number that is too large
    // does.
    QTest::newRow("dollar no number") << "10" << "abc" << "";
    QTest::newRow("dollar of the largest euro price") << "10000000" << "15000000" << "";
    QTest::newRow("dollar above it") << "10" << "15000001" << dollarTooLarge;
}

void TestShopCore::articlePriceLimits()
{
    QFETCH(QString, euro);
    QFETCH(QString, dollar);
    QFETCH(QString, message);
    ArticleInput in{ QStringLiteral("Tasse"), QString(), euro, dollar };
    const ArticleCheck c = checkArticle(in, kGerman);
    QCOMPARE(c.message, message);
    QCOMPARE(c.ok, message.isEmpty());
    // The size check alone yields the same message as the full check for these rows.
    QCOMPARE(priceTooLargeMessage(in, kGerman), message);
    if (c.ok) {
        // Anything saved is finite and within the dollar limit.
        QVERIFY(std::isfinite(*c.article.euro) && std::isfinite(*c.article.dollar));
        QVERIFY(*c.article.dollar <= kLargestDollarPrice);
    }
}

void TestShopCore::articleBrowserMovesWriteOnlyCheckedEdits()
{
    ArticleBrowser b(dbProjekt(), kGerman);
    QVERIFY(b.refresh());
    // An empty article table leaves the browser on a new record with position 0.
    QVERIFY(b.isNew());
    QCOMPARE(b.caption(), QStringLiteral("Datensatz: 0"));
    b.input = { QStringLiteral("Tasse"), QString(), QStringLiteral("12,5"), QString() };
    QVERIFY(b.save().ok);
    QVERIFY(!b.isNew());
    const qint64 first = *b.current().nummer;
    QCOMPARE(b.caption(), QStringLiteral("Datensatz: 1"));
    // The derived dollar price returns to the box in German format: 12.5 × 1.5 → "18,75".
    QCOMPARE(b.input.dollar, QStringLiteral("18,75"));

    QVERIFY(b.startNew().ok);
    b.input = { QStringLiteral("Teller"), QStringLiteral("Plate"), QStringLiteral("3"), QStringLiteral("4") };
    QVERIFY(b.save().ok);
    // Positions count from 1, so the second saved article is at 2.
    QCOMPARE(b.position(), 2);

    // A move with edits that fail the checks stays where it is, edits and all.
    b.input.euro = QStringLiteral("abc");
    const ArticleBrowser::Outcome refused = b.moveFirst();
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("Der Euro-Preis muß numerisch sein."));
    QCOMPARE(b.position(), 2);
    QCOMPARE(b.input.euro, QStringLiteral("abc"));

    // Edits that pass are written by the move.
    b.input.euro = QStringLiteral("3,5");
    QVERIFY(b.moveFirst().ok);
    // `moveFirst` saved the edit and moved, so the next article holds the new euro price of 3.5.
    QCOMPARE(*b.current().nummer, first);
    QVERIFY(b.moveNext().ok);
    QCOMPARE(b.current().euro.value_or(0), 3.5);

    bool found = false;
    // Positions on an article by its number and reports through `found` whether it exists.
    QVERIFY(b.positionOn(first, &found).ok);
    QVERIFY(found);
    QVERIFY(b.positionOn(9999, &found).ok);
    QVERIFY(!found);
    QCOMPARE(*b.current().nummer, first); // a number that names no article moves nothing
}

void TestShopCore::articleBrowserDelete()
{
    ArticleBrowser b(dbProjekt(), kGerman);
    QVERIFY(b.refresh());
    // Three articles are saved in order, so the tests know which one is first and which is last.
    for (const char *name : { "A", "B", "C" }) {
        QVERIFY(b.startNew().ok);
        b.input = { QLatin1String(name), QString(), QStringLiteral("1"), QString() };
        QVERIFY(b.save().ok);
    }
    QVERIFY(b.moveLast().ok);
    QVERIFY(b.deleteCurrent().ok); // the last one: the one before it is shown
    QCOMPARE(b.current().deutsch, QStringLiteral("B"));
    QVERIFY(b.moveFirst().ok);
    QVERIFY(b.deleteCurrent().ok); // the first one: the next one is shown
    QCOMPARE(b.current().deutsch, QStringLiteral("B"));
    QVERIFY(b.deleteCurrent().ok);
    // Deleting the only article left returns the browser to a new, empty record.
    QVERIFY(b.isNew());
    QCOMPARE(b.count(), 0);
    QVERIFY(b.deleteCurrent().ok); // nothing left: harmless
}

// ---- Commands on the fake editor -----------------------------------------------------------------

void TestShopCore::insertFormAndReferencesOnce()
{
    TestPage page;
    const ShopSettings s;
    // One insertion pastes once, shows the editor once and writes the script once to add the
    // references.
    ShopCommandResult r = insertOrderForm(page, { 7, QStringLiteral("Tasse"), QStringLiteral("12,5"), QString() }, s, kGerman);
    QCOMPARE(r.status, ShopCommandStatus::Done);
    QCOMPARE(page.fake.pasted.size(), 1);
    QCOMPARE(page.editorShown, 1);
    QVERIFY(page.script.contains(QLatin1String("gvrshop.js")));
    QCOMPARE(page.scriptWrites, 1);

    // The basket block pastes, but its references are already in the script, so the script is not
    // written again.
    r = insertBasketBlock(page, s);
    QCOMPARE(r.status, ShopCommandStatus::Done);
    QCOMPARE(page.fake.pasted.size(), 2);
    QCOMPARE(page.scriptWrites, 1); // the references only once
    QCOMPARE(page.script.count(QLatin1String("gvrshop.js")), 1);
}

void TestShopCore::insertRefusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("status");
    // Each row sets up one reason to refuse: a selected control, header mode, an ID with a leading
    // zero, a basket page with a colon, or a form already named after article 7.
    QTest::newRow("control selection") << "control" << int(ShopCommandStatus::ControlSelection);
    QTest::newRow("header mode") << "header" << int(ShopCommandStatus::HeaderMode);
    QTest::newRow("bad shop ID") << "shopid" << int(ShopCommandStatus::BadShopId);
    QTest::newRow("bad basket page") << "basket" << int(ShopCommandStatus::BadBasketPage);
    QTest::newRow("form on the page already") << "twice" << int(ShopCommandStatus::FormOnPage);
}

void TestShopCore::insertRefusals()
{
    QFETCH(QString, what);
    QFETCH(int, status);
    TestPage page;
    ShopSettings s;
    if (what == QLatin1String("control"))
        page.fake.setSelectedElement(page.fake.addElement(QStringLiteral("img")));
    else if (what == QLatin1String("header"))
        page.header = true;
    else if (what == QLatin1String("shopid"))
        s.shopId = QStringLiteral("0777");
    else if (what == QLatin1String("basket"))
        s.wakoDeu = QStringLiteral("x:y.htm");
    else
        page.fake.addElement(QStringLiteral("form"), { { QStringLiteral("name"), QStringLiteral("form7") } });
    // Snapshots the body so the test can prove a refusal changes nothing.
    const QString before = page.fake.bodyInnerHTML();
    const ShopCommandResult r
        = insertOrderForm(page, { 7, QStringLiteral("Tasse"), QStringLiteral("1"), QString() }, s, kGerman);
    QCOMPARE(int(r.status), status);
    // Refusals paste nothing, leave the body unchanged and write no script.
    QVERIFY(page.fake.pasted.isEmpty());
    QCOMPARE(page.fake.bodyInnerHTML(), before);
    QCOMPARE(page.scriptWrites, 0);
}

void TestShopCore::insertInsideAFormGoesAfterIt()
{
    TestPage page;
    const HtmlElement outer = page.fake.addElement(QStringLiteral("form"), { { QStringLiteral("name"), QStringLiteral("form3") } });
    const HtmlElement inner = page.fake.addElement(QStringLiteral("b"), {}, outer, QStringLiteral("x"));
    // The caret sits inside a bold element within form3. The block must not land inside that form.
    page.fake.setCaretElement(inner);
    const ShopCommandResult r = insertBasketBlock(page, ShopSettings());
    QCOMPARE(r.status, ShopCommandStatus::Done);
    // The block goes into the element tree after the form rather than through a paste.
    QVERIFY(page.fake.pasted.isEmpty());
    const QString body = fakeBody(page.fake);
    const qsizetype formEnd = body.indexOf(QLatin1String("</form>"));
    // The basket call must come after the form's closing tag.
    QVERIFY2(formEnd >= 0 && body.indexOf(QLatin1String("wakozeigen")) > formEnd, qPrintable(body));
}

void TestShopCore::rebuild()
{
    TestPage page;
    // Only form12, form99 and form5 are order-form names. "Form12" and "form12a" are skipped and
    // never looked up.
    for (const char *name : { "form12", "Form12", "form12a", "form99", "form5" })
        page.fake.addElement(QStringLiteral("form"), { { QStringLiteral("name"), QLatin1String(name) } });
    page.fake.addElement(QStringLiteral("img"));
    page.fake.setSelectedElement(page.fake.images().first()); // a picture selected: still rebuilt
    ShopSettings s;
    s.deutsch = false;
    QList<qint64> asked;
    // The callback is asked for each order form in document order. For 99 it returns nullopt, as
    // for a deleted article, and that form is kept as it was.
    const ShopCommandResult r = rebuildOrderForms(page, s, kGerman, [&asked](qint64 n) -> std::optional<OrderArticle> {
        asked << n;
        if (n == 99)
            return std::nullopt; // deleted
        return OrderArticle{ n, QStringLiteral("Cup %1").arg(n), QStringLiteral("2"), QString() };
    });
    QCOMPARE(r.status, ShopCommandStatus::Done);
    // `count` includes only forms actually rebuilt, so 99 is excluded. `lastFound` is the last
    // article found, 5.
    QCOMPARE(asked, (QList<qint64>{ 12, 99, 5 }));
    QCOMPARE(r.count, 2);
    QCOMPARE(r.lastFound.value_or(0), 5);
    const QString body = fakeBody(page.fake);
    QVERIFY2(body.contains(QLatin1String("add to basket")), qPrintable(body));
    QVERIFY(body.contains(QLatin1String("artikelinwako(12, 'Cup 12'")));
    // The kept form's name may carry either kind of quote, depending on how the tree writes it.
    QVERIFY(body.contains(QLatin1String("name=\"form99\"")) || body.contains(QLatin1String("name='form99'")));
    QVERIFY(body.contains(QLatin1String("Form12")));
    QCOMPARE(page.script.count(QLatin1String("gvrshop.js")), 1);
    // The report switches between plural and singular: 2 gives "wurden", 1 gives "wurde".
    QCOMPARE(rebuildReport(r.count), QStringLiteral("Es wurden 2 Artikel aktualisiert."));
    QCOMPARE(rebuildReport(1), QStringLiteral("Es wurde 1 Artikel aktualisiert."));

    TestPage empty;
    // With no forms on the page nothing is rebuilt and the script is not written.
    const ShopCommandResult none = rebuildOrderForms(empty, s, kGerman, [](qint64) { return std::nullopt; });
    QCOMPARE(none.count, 0);
    QCOMPARE(empty.scriptWrites, 0);
}

void TestShopCore::basketPagesOfForms_data()
{
    // Each page listed is used for one form. The expected list holds each basket page once.
    QTest::addColumn<QStringList>("basketPages"); // of the forms, "" for a direct order
    QTest::addColumn<QStringList>("called");
    QTest::newRow("one form") << QStringList { "wako_de.htm" } << QStringList { "wako_de.htm" };
    QTest::newRow("two forms, one page") << QStringList { "korb.htm", "korb.htm" } << QStringList { "korb.htm" };
    QTest::newRow("two pages") << QStringList { "a.htm", "b.htm" } << QStringList { "a.htm", "b.htm" };
    // The umlaut is escaped inside the script, yet the list returns the name as typed.
    QTest::newRow("umlaut, escaped in the script") << QStringList { QString::fromUtf8("körbchen.htm") }
                                                  << QStringList { QString::fromUtf8("körbchen.htm") };
    QTest::newRow("direct order names none") << QStringList { "" } << QStringList {};
}

void TestShopCore::basketPagesOfForms()
{
    QFETCH(QStringList, basketPages);
    QFETCH(QStringList, called);
    QString html = QStringLiteral("<p>Angebot</p>");
    qint64 nummer = 1;
    for (const QString &page : basketPages) {
        ShopSettings s;
        // An empty page means a direct order, whose call names no basket page.
        s.warenkorb = !page.isEmpty();
        s.wakoDeu = page;
        // The apostrophe, comma and quotes in the name test that reading the script calls is not
        // thrown off by the quoted name before them.
        html += orderFormHtml({ nummer++, QStringLiteral("Anna's Tasse, \"groß\""), QStringLiteral("12,5"), QString() },
                              s, kGerman);
    }
    QCOMPARE(basketPagesCalled(html), called);
}

void TestShopCore::basketPageOutsideSiteIsNoted_data()
{
    QTest::addColumn<QString>("basketPage");
    QTest::addColumn<bool>("basketMode");
    QTest::addColumn<QString>("noted");
    // A page is noted only in basket mode and only when it is not among `siteFiles`. The
    // comparison is case-sensitive.
    QTest::newRow("a page of the site") << "wako_de.htm" << true << "";
    QTest::newRow("no page of the site") << "korb.htm" << true << "korb.htm";
    QTest::newRow("other letter case") << "Wako_de.htm" << true << "Wako_de.htm";
    QTest::newRow("direct order needs none") << "korb.htm" << false << "";
}

void TestShopCore::basketPageOutsideSiteIsNoted()
{
    QFETCH(QString, basketPage);
    QFETCH(bool, basketMode);
    QFETCH(QString, noted);
    ShopSettings s;
    s.wakoDeu = basketPage;
    s.warenkorb = basketMode;
    TestPage page;
    const ShopCommandResult inserted
        = insertOrderForm(page, { 7, QStringLiteral("Tasse"), QStringLiteral("12,5"), QString() }, s, kGerman);
    QCOMPARE(inserted.status, ShopCommandStatus::Done);
    QVERIFY(!inserted.html.isEmpty()); // inserted all the same
    QCOMPARE(inserted.basketPageOutsideSite, noted);
    TestPage withForm;
    // Rebuilding the same form must note the basket page just as inserting it did.
    withForm.fake.addElement(QStringLiteral("form"), { { QStringLiteral("name"), QStringLiteral("form7") } });
    const ShopCommandResult rebuilt = rebuildOrderForms(withForm, s, kGerman, [](qint64 n) {
        return std::optional<OrderArticle>(OrderArticle{ n, QStringLiteral("Tasse"), QStringLiteral("2"), QString() });
    });
    QCOMPARE(rebuilt.count, 1);
    QCOMPARE(rebuilt.basketPageOutsideSite, noted);
}

void TestShopCore::exportListsBasketPageOutsideSite_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("basketPage");
    QTest::addColumn<bool>("listed");
    // The layout is given by its stored name. Both the standard layout and the template layout
    // must report a basket page outside the site.
    QTest::newRow("standard layout, the basket page") << "Navigation linke Seite" << "wako_de.htm" << false;
    QTest::newRow("standard layout, no page") << "Navigation linke Seite" << "korb.htm" << true;
    QTest::newRow("template layout, the basket page") << "ohne alles" << "wako_de.htm" << false;
    QTest::newRow("template layout, no page") << "ohne alles" << "korb.htm" << true;
}

void TestShopCore::exportListsBasketPageOutsideSite()
{
    QFETCH(QString, layout);
    QFETCH(QString, basketPage);
    QFETCH(bool, listed);
    ShopSettings s;
    s.wakoDeu = basketPage;
    const QDateTime t0(QDate(2024, 4, 1), QTime(10, 0));
    // Clears the fixture's pages so the site holds only the shop page and the basket page.
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite")));
    // Page "00" carries the order form and its pattern; as the home page it is exported as
    // index.htm.
    QVERIFY(fixture::addPage({ "00", "Shop",
                               orderFormHtml({ 1, QStringLiteral("Tasse"), QStringLiteral("3"), QString() }, s, kGerman),
                               1, "*.htm", shopScriptReferences(), t0 }));
    // The basket page's pattern names its file wako_de.htm, which is the page the forms call by
    // default.
    QVERIFY(fixture::addPage({ "01", "Warenkorb", basketBlockHtml(s), 1, "wako_de.htm", shopScriptReferences(), t0 }));
    SiteSettings settings = m_project->settings();
    settings.grundlayout = layout;
    ExportJob job(ExportRequest::fromSettings(settings, m_project->header(), ExportRequest::Mode::WholeSite));
    const ExportResult r = job.run();
    // The basket page must be written whatever else the export reports.
    QVERIFY(QFile::exists(m_project->exportFolder() + QStringLiteral("wako_de.htm")));
    const QString expected = QStringLiteral("Die Bestellknöpfe führen zur Warenkorbseite \"korb.htm\", die keine Seite "
                                            "dieser Website ist.");
    QList<ExportProblem> found;
    // Keeps only problems with this exact message, so other warnings from the export do not count.
    for (const ExportProblem &p : r.problems)
        if (p.message == expected)
            found << p;
    QCOMPARE(found.size(), listed ? 1 : 0);
    if (listed) {
        // The problem names the page holding the form by its title and exported file, with
        // severity `Warning`.
        QCOMPARE(found.first().item, QStringLiteral("Seite „Shop“ (index.htm)"));
        QCOMPARE(found.first().severity, ExportProblem::Warning);
    }
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestShopCore)
#include "tst_shopcore.moc"
