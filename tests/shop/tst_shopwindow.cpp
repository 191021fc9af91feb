// The shop window over the fake editor: settings kept by "&Schließen" and Esc and dropped by
// the close box, refused shop IDs, pending article edits, the order commands' article and
// refusals, the page heading, and the typing limit of the name boxes.

#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmgvrshop.h"
#include "globals.h"
#include "messages.h"
#include "ordertext.h"
#include "projectdb.h"
#include "shopmessages.h"
#include "testenv.h"
#include "update01.h"

#include "../export/exportfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A ShopPage whose editor is the in-memory FakeHtmlEditor and whose script, header mode and site
// page list are plain fields, so the tests can set what the window sees and read back what it
// wrote to the page.
class TestPage : public ShopPage
{
public:
    // Records the HTML the window pastes in its pasted list; the rebuild test adds form elements
    // to it for the window to find.
    FakeHtmlEditor fake;
    // Holds what setPageScript last stored; it stays empty until the window writes a script, so an
    // empty script shows that no insert reached the page.
    QString script;
    // When set, headerMode reports header mode; the header test sets it only after the window has
    // opened.
    bool header = false;

    HtmlEditor *editor() override { return &fake; }
    bool headerMode() const override { return header; }
    // Does nothing, so no editor window opens during a test.
    void showEditor() override {}
    QString pageScript() const override { return script; }
    void setPageScript(const QString &s) override { script = s; }
    // The only place on this page where "Tassen" appears, which the heading test expects in both
    // name boxes.
    QString windowCaption() const override { return QStringLiteral("Galvora:  Tassen "); }
    // Both default basket page names are listed, so an insert with them raises no outside-site
    // message, while "korb.htm" is not and raises one.
    QStringList siteFiles { QStringLiteral("wako_de.htm"), QStringLiteral("wako_en.htm") };
    QStringList sitePageFiles() const override { return siteFiles; }
};

QString setting(const QString &key)
{
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ? COLLATE NOCASE"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Returns -1 when the query fails, so a failure never matches the 0 or 1 the tests expect.
int articleCount()
{
    QSqlQuery q(dbProjekt());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM Artikel")) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestShopWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithDefaultsAndNeedsAProject();
    void closeButtonAndEscStoreTheSettings_data();
    void closeButtonAndEscStoreTheSettings();
    void closeBoxDropsTheSettings();
    void badShopIdKeepsTheWindowOpen_data();
    void badShopIdKeepsTheWindowOpen();
    void pendingEditsAreAskedForOnClosing();
    void insertWritesANewArticleFirst();
    void insertWithoutArticleOrWithBadPriceInsertsNothing();
    void headerModeChangesNothing();
    void rebuildShowsTheCountAndTheLastArticle();
    void takesThePageHeading();
    void nameLimitBindsTypingOnly();
    void pricesNotPublishedAsTypedAreSaid_data();
    void pricesNotPublishedAsTypedAreSaid();

private:
    // Each call replaces m_window, so the previous window is destroyed before a new one opens on
    // the same page.
    frmgvrshop *openWindow();

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
    std::unique_ptr<TestPage> m_page;
    std::unique_ptr<frmgvrshop> m_window;
};

// The language database is opened with AktSprache set and before the project; addTableArtikel
// needs the open project. A fresh TestPage lets every test start with nothing pasted and an empty
// script.
void TestShopWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    // AktSprache is global and selects the language of the window's texts and messages; tests that
    // need another language set it before openWindow.
    AktSprache = QStringLiteral("GER");
    QVERIFY(OpenLanguageDb());
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(addTableArtikel());
    m_page = std::make_unique<TestPage>();
}

// The window goes first because it holds a reference to *m_page and reads the project; the
// language database is closed before the prompter and environment go.
void TestShopWindow::cleanup()
{
    m_window.reset();
    m_page.reset();
    m_project.reset();
    CloseLanguageDb();
    m_prompter.reset();
    m_env.reset();
}

frmgvrshop *TestShopWindow::openWindow()
{
    m_window = std::make_unique<frmgvrshop>(*m_page);
    // With the German locale "12,5" reads as 12.5 and "2,5" as 2.5, which the price tests rely on.
    m_window->setPriceLocale(QLocale(QLocale::German, QLocale::Germany));
    // Form_Load returns false when it cannot start, for instance without an open project; the
    // window is then neither shown nor returned.
    if (!m_window->Form_Load())
        return nullptr;
    m_window->show();
    return m_window.get();
}

void TestShopWindow::opensWithDefaultsAndNeedsAProject()
{
    frmgvrshop *w = openWindow();
    QVERIFY(w);
    // The prompter collects each message box; an empty list means loading raised no message.
    QVERIFY(m_prompter->boxes.isEmpty()); // the window's texts are all found
    QCOMPARE(w->windowTitle(), QStringLiteral("Shop"));
    // With no stored settings the window shows shop ID 9950 and all the default options below.
    QCOMPARE(w->TBShopID->text(), QStringLiteral("9950"));
    QVERIFY(w->OptionStueckzahl->isChecked());
    QVERIFY(w->OptionSpracheDeutsch->isChecked());
    QVERIFY(w->OptionWahrenkorb->isChecked());
    QVERIFY(w->OptionWaehrungEuro->isChecked());
    QCOMPARE(w->tbwakodeu->text(), QStringLiteral("wako_de.htm"));
    QCOMPARE(w->tbwakoeng->text(), QStringLiteral("wako_en.htm"));
    // The caption counts the articles, none yet in the fresh Artikel table.
    QCOMPARE(w->Data1Caption->text(), QStringLiteral("Datensatz: 0"));
    QVERIFY(w->cbArtikelEinfuegen->isDefault());

    m_window.reset();
    // With the project gone, Form_Load must refuse and raise message 24.
    m_project.reset();
    m_window = std::make_unique<frmgvrshop>(*m_page);
    QVERIFY(!m_window->Form_Load());
    QVERIFY(m_prompter->shown(24));
}

void TestShopWindow::closeButtonAndEscStoreTheSettings_data()
{
    // The same store must happen through the "&Schließen" button and through Esc.
    QTest::addColumn<bool>("esc");
    QTest::newRow("&Schließen") << false;
    QTest::newRow("Esc") << true;
}

void TestShopWindow::closeButtonAndEscStoreTheSettings()
{
    QFETCH(bool, esc);
    frmgvrshop *w = openWindow();
    QVERIFY(w);
    // The leading space is stored as typed, " 4711", but the reopened window shows "4711".
    w->TBShopID->setText(QStringLiteral(" 4711"));
    w->OptionEinStueck->setChecked(true);
    w->OptionSpracheEnglisch->setChecked(true);
    w->OptionWaehrngDollar->setChecked(true);
    if (esc)
        QTest::keyClick(w, Qt::Key_Escape);
    else
        QVERIFY(w->cmdClose_Click());
    QVERIFY(!w->isVisible());
    QCOMPARE(setting(QStringLiteral("ShopID")), QStringLiteral(" 4711"));
    // An unchecked option is stored as "nein": here the piece count and German language were
    // switched away from.
    QCOMPARE(setting(QString::fromUtf8("ShopStückzahl")), QStringLiteral("nein"));
    QCOMPARE(setting(QStringLiteral("ShopDeutsch")), QStringLiteral("nein"));

    // Reopening reads the stored settings back, but the currency falls back to euro.
    w = openWindow();
    QCOMPARE(w->TBShopID->text(), QStringLiteral("4711"));
    QVERIFY(w->OptionEinStueck->isChecked());
    QVERIFY(w->OptionWaehrungEuro->isChecked()); // the currency is not stored
}

void TestShopWindow::closeBoxDropsTheSettings()
{
    frmgvrshop *w = openWindow();
    w->TBShopID->setText(QStringLiteral("123"));
    QVERIFY(w->close());
    QCOMPARE(setting(QStringLiteral("ShopID")), QStringLiteral("<none>"));
}

void TestShopWindow::badShopIdKeepsTheWindowOpen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shopId");
    QTest::addColumn<QString>("basketPage");
    QTest::addColumn<QString>("text"); // the message as shown: sentences apart, all in one language
    // Shop ID rows show the leading 0, non-digit and over 15 digits checks; the last two rows give
    // a valid ID with a bad basket page name.
    QTest::newRow("GER, leading 0") << "GER" << "0777" << "wako_de.htm"
        << "Die Shop-ID kann nicht verwendet werden. Die Shop-ID beginnt mit 0. "
           "Sie besteht aus 1 bis 15 Ziffern und beginnt nicht mit 0.";
    QTest::newRow("ENG, leading 0") << "ENG" << "0777" << "wako_de.htm"
        << "The shop ID cannot be used. The shop ID begins with 0. "
           "It consists of 1 to 15 digits and does not begin with 0.";
    QTest::newRow("ENG, letters") << "ENG" << "12a" << "wako_de.htm"
        << "The shop ID cannot be used. The shop ID contains a character that is not a digit. "
           "It consists of 1 to 15 digits and does not begin with 0.";
    QTest::newRow("GER, too long") << "GER" << "1234567890123456" << "wako_de.htm"
        << "Die Shop-ID kann nicht verwendet werden. Die Shop-ID hat mehr als 15 Ziffern. "
           "Sie besteht aus 1 bis 15 Ziffern und beginnt nicht mit 0.";
    QTest::newRow("GER, basket page in a folder") << "GER" << "9950" << "../korb.htm"
        << "Der Dateiname der Warenkorbseite kann nicht verwendet werden. Der Dateiname darf keinen Ordner "
           "enthalten (\"/\" oder \"\\\"). (../korb.htm) Geben Sie einen Dateinamen ohne Verzeichnis und ohne \":\" an.";
    QTest::newRow("ENG, basket page with a colon") << "ENG" << "9950" << "c:korb.htm"
        << "The file name of the basket page cannot be used. The name contains a colon. (c:korb.htm) "
           "Enter a file name without a folder and without \":\".";
}

// A refusal leaves exactly one message box, keeps the window open and stores no setting.
void TestShopWindow::badShopIdKeepsTheWindowOpen()
{
    QFETCH(QString, language);
    QFETCH(QString, shopId);
    QFETCH(QString, basketPage);
    QFETCH(QString, text);
    AktSprache = language;
    frmgvrshop *w = openWindow();
    w->TBShopID->setText(shopId);
    w->tbwakodeu->setText(basketPage);
    QVERIFY(!w->cmdClose_Click());
    QVERIFY(w->isVisible());
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.last().text, text);
    QCOMPARE(setting(QStringLiteral("ShopID")), QStringLiteral("<none>"));
}

// Three close attempts each ask about pending edits: Cancel stops the close, Yes with the price
// "abc" fails the save and keeps the window, and Yes with "2,5" saves and closes.
void TestShopWindow::pendingEditsAreAskedForOnClosing()
{
    frmgvrshop *w = openWindow();
    // As the tests use them, txtFields holds the number, German name, English name, euro price and
    // dollar price, in that order.
    w->txtFields.at(1)->setText(QStringLiteral("Tasse"));
    w->txtFields.at(3)->setText(QStringLiteral("abc"));
    m_prompter->answers.enqueue(MsgBox::Cancel);
    QVERIFY(!w->cmdClose_Click());
    QVERIFY(w->isVisible());
    QCOMPARE(setting(QStringLiteral("ShopID")), QStringLiteral("<none>")); // nothing stored yet

    m_prompter->answers.enqueue(MsgBox::Yes); // save: the price check refuses, the window stays
    QVERIFY(!w->cmdClose_Click());
    QVERIFY(w->isVisible());
    QCOMPARE(articleCount(), 0);

    w->txtFields.at(3)->setText(QStringLiteral("2,5"));
    m_prompter->answers.enqueue(MsgBox::Yes);
    QVERIFY(w->cmdClose_Click());
    QCOMPARE(articleCount(), 1);
    // The pending-edits question was asked once per close attempt.
    QCOMPARE(m_prompter->messageNumbers().count(kMsgShopPendingEdits), 3);
}

// An insert first saves the new article: it gets a number, its empty English name is filled from
// the German one, and the form HTML is built from the stored record.
void TestShopWindow::insertWritesANewArticleFirst()
{
    frmgvrshop *w = openWindow();
    w->txtFields.at(1)->setText(QStringLiteral("Tasse"));
    w->txtFields.at(3)->setText(QStringLiteral("12,5"));
    const QString html = w->cbArtikelEinfuegen_Click();
    QCOMPARE(articleCount(), 1);
    const QString nummer = w->txtFields.at(0)->text();
    QVERIFY(!nummer.isEmpty());
    QCOMPARE(w->txtFields.at(2)->text(), QStringLiteral("Tasse")); // the save's checks ran
    // "12,5" reads as 12.5 under the German locale and is published with a point and two decimals,
    // "12.50 EUR".
    QVERIFY(html.startsWith(QStringLiteral("<form name='form") + nummer + QStringLiteral("' >Tasse, 12.50 EUR")));
    // The returned HTML is exactly what was pasted into the editor, once.
    QCOMPARE(m_page->fake.pasted, QStringList{ html });
    QVERIFY(m_page->script.contains(QLatin1String("gvrshop.js")));
    QCOMPARE(w->Data1Caption->text(), QStringLiteral("Datensatz: 1"));
    QVERIFY(m_prompter->boxes.isEmpty()); // wako_de.htm is a page of the site

    // A basket page the site does not have: inserted, and said at once.
    w->tbwakodeu->setText(QStringLiteral("korb.htm"));
    // Starts a new record, so the fields below describe a second article.
    w->cmdAdd_Click();
    w->txtFields.at(1)->setText(QStringLiteral("Teller"));
    w->txtFields.at(3)->setText(QStringLiteral("3"));
    QVERIFY(!w->cbArtikelEinfuegen_Click().isEmpty());
    QCOMPARE(m_page->fake.pasted.size(), 2);
    // The insert still pastes, and the outside-site notice is the only message raised.
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { kMsgShopBasketPageOutsideSite });
    QCOMPARE(m_prompter->boxes.first().text,
             QStringLiteral("Die Warenkorbseite ist keine Seite dieser Website. (korb.htm) Die Bestellknöpfe führen ins "
                            "Leere, bis eine Seite diesen Dateinamen trägt."));
}

void TestShopWindow::pricesNotPublishedAsTypedAreSaid_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("dollar");
    // The price text the order form shows for the row's typed prices.
    QTest::addColumn<QString>("published"); // the price the order form shows
    QTest::addColumn<QString>("note");      // "" for none
    QTest::addColumn<bool>("stored");       // the article was written before
    QTest::newRow("as typed") << "GER" << "12,5" << "" << "12.50 EUR" << "" << false;
    // 0, like an empty price or one that is not a number, is published as 1.00 EUR, and the note
    // says so.
    QTest::newRow("zero") << "GER" << "0" << "" << "1.00 EUR"
                          << "Ein Euro-Preis von 0, ein leerer oder einer, der keine Zahl ist, wird als 1.00 EUR "
                             "veröffentlicht."
                          << false;
    // The article is saved with 5 first, then its box is emptied, so the note tells how the stored
    // article would now be published.
    QTest::newRow("emptied on a stored article") << "ENG" << "" << "" << "1.00 EUR"
                           << "A euro price of 0, an empty one or one that is no number is published as 1.00 EUR."
                           << true;
    // A new article without a price is never written, so never published: the save says why.
    QTest::newRow("empty on a new article") << "ENG" << "" << "" << "1.00 EUR" << "" << false;
    // 0,001 rounds to 0.00 EUR, which the note names.
    QTest::newRow("a thousandth") << "GER" << "0,001" << "" << "0.00 EUR"
                                  << "Der Euro-Preis 0,001 wird gerundet als 0.00 EUR veröffentlicht." << false;
    // 2,126 dollars rounds to 2.13 USD; the euro price 2 needs no note, and only the dollar note
    // is shown.
    QTest::newRow("dollar with three decimals") << "ENG" << "2" << "2,126" << "2.00 EUR"
                                                << "The dollar price 2,126 is published rounded, as 2.13 USD." << false;
}

// The shop window says how a price it will not publish as typed goes out, as it is typed,
// in the interface language; the order form publishes exactly that.
void TestShopWindow::pricesNotPublishedAsTypedAreSaid()
{
    QFETCH(QString, language);
    QFETCH(QString, euro);
    QFETCH(QString, dollar);
    QFETCH(QString, published);
    QFETCH(QString, note);
    QFETCH(bool, stored);
    AktSprache = language;
    frmgvrshop *w = openWindow();
    QVERIFY(w);
    w->txtFields.at(1)->setText(QStringLiteral("Tasse"));
    // Saving with price 5 first gives the article a number, making it a stored article.
    if (stored) {
        w->txtFields.at(3)->setText(QStringLiteral("5"));
        QVERIFY(w->cmdUpdate_Click());
        QVERIFY(!w->txtFields.at(0)->text().isEmpty());
    }
    w->txtFields.at(3)->setText(euro);
    w->txtFields.at(4)->setText(dollar);
    // The note is checked without clicking anything, so the window updates it as soon as a price
    // box changes.
    QCOMPARE(w->lblPreisHinweis->isVisible(), !note.isEmpty());
    QCOMPARE(w->lblPreisHinweis->text(), note);
    // The order form is built from the typed texts, record number 7 and the on-screen settings,
    // under the same German locale as the window.
    const QString form = orderFormHtml({ 7, QStringLiteral("Tasse"), euro, dollar }, w->settingsOnScreen(),
                                       QLocale(QLocale::German, QLocale::Germany));
    QVERIFY2(form.contains(QStringLiteral("Tasse, ") + published), qPrintable(form));
    // Switching the shown currency to dollar must yield the 2.13 USD that the note names.
    if (!dollar.isEmpty()) {
        QVERIFY(w->OptionWaehrngDollar);
        w->OptionWaehrngDollar->setChecked(true);
        QVERIFY2(orderFormHtml({ 7, QStringLiteral("Tasse"), euro, dollar }, w->settingsOnScreen(),
                               QLocale(QLocale::German, QLocale::Germany))
                     .contains(QStringLiteral("Tasse, 2.13 USD")),
                 "the note names the dollar price the form shows");
    }
}

// Each refusal returns an empty string and writes, pastes and scripts nothing: no article at all,
// a non-numeric price, infinity, and a value past the 10,000,000 bound.
void TestShopWindow::insertWithoutArticleOrWithBadPriceInsertsNothing()
{
    frmgvrshop *w = openWindow();
    QVERIFY(w->cbArtikelEinfuegen_Click().isEmpty()); // an empty new article
    QVERIFY(m_prompter->shown(kMsgShopNoArticle));
    w->txtFields.at(1)->setText(QStringLiteral("Tasse"));
    w->txtFields.at(3)->setText(QStringLiteral("abc"));
    QVERIFY(w->cbArtikelEinfuegen_Click().isEmpty());
    QCOMPARE(m_prompter->boxes.last().text, QStringLiteral("Der Euro-Preis muß numerisch sein."));
    const QString tooLarge = QStringLiteral("Der Euro-Preis muß numerisch sein und darf höchstens 10.000.000 betragen.");
    // Both "inf" and "1,7e308" get the too-large message, not the non-numeric one.
    for (const QString &price : { QStringLiteral("inf"), QStringLiteral("1,7e308") }) {
        w->txtFields.at(3)->setText(price);
        QVERIFY(w->cbArtikelEinfuegen_Click().isEmpty());
        QCOMPARE(m_prompter->boxes.last().text, tooLarge);
    }
    QCOMPARE(articleCount(), 0);
    QVERIFY(m_page->fake.pasted.isEmpty());
    QVERIFY(m_page->script.isEmpty());

    // A stored article whose box now holds a price too large is refused too, unwritten.
    w->txtFields.at(3)->setText(QStringLiteral("10"));
    QVERIFY(w->cmdUpdate_Click());
    w->txtFields.at(3)->setText(QStringLiteral("1e308"));
    QVERIFY(w->cbArtikelEinfuegen_Click().isEmpty());
    QCOMPARE(m_prompter->boxes.last().text, tooLarge);
    QVERIFY(m_page->fake.pasted.isEmpty());
    // The price is reset to 10 before the delete; the table then holds no article again.
    w->txtFields.at(3)->setText(QStringLiteral("10"));
    w->cmdDelete_Click();
    QCOMPARE(articleCount(), 0);

    w->txtFields.at(3)->setText(QStringLiteral("1"));
    // A shop ID with non-digit characters stops the insert before any article is written.
    w->TBShopID->setText(QStringLiteral("1);alert(1)//"));
    QVERIFY(w->cbArtikelEinfuegen_Click().isEmpty()); // a bad shop ID writes no article either
    QVERIFY(m_prompter->shown(kMsgShopBadShopId));
    QCOMPARE(articleCount(), 0);
}

// In header mode the insert, basket insert and rebuild commands each raise the header-mode message
// and change neither page nor table.
void TestShopWindow::headerModeChangesNothing()
{
    frmgvrshop *w = openWindow();
    // Set after opening, so each command checks the mode when it runs.
    m_page->header = true;
    w->txtFields.at(1)->setText(QStringLiteral("Tasse"));
    w->txtFields.at(3)->setText(QStringLiteral("1"));
    QVERIFY(w->cbArtikelEinfuegen_Click().isEmpty());
    w->CbWarenkorbeinfuegen_Click();
    w->cbaktualisieren_Click();
    QCOMPARE(m_prompter->messageNumbers().count(kMsgShopHeaderMode), 3);
    QVERIFY(m_page->fake.pasted.isEmpty());
    QVERIFY(m_page->script.isEmpty());
    QCOMPARE(articleCount(), 0);
}

// Three articles are saved, but only two have forms on the page, so the rebuild reports 2 and ends
// on the last form it finds.
void TestShopWindow::rebuildShowsTheCountAndTheLastArticle()
{
    frmgvrshop *w = openWindow();
    QList<QString> numbers;
    for (const char *name : { "Tasse", "Teller", "Kanne" }) {
        w->cmdAdd_Click();
        w->txtFields.at(1)->setText(QLatin1String(name));
        w->txtFields.at(3)->setText(QStringLiteral("2"));
        QVERIFY(w->cmdUpdate_Click());
        numbers << w->txtFields.at(0)->text();
    }
    // The second article's form comes first and the first article's last, so the last one found is
    // "Tasse".
    m_page->fake.addElement(QStringLiteral("form"), { { QStringLiteral("name"), QStringLiteral("form") + numbers.at(1) } });
    m_page->fake.addElement(QStringLiteral("form"), { { QStringLiteral("name"), QStringLiteral("form") + numbers.at(0) } });
    // Moves to the third article, Kanne, as the later check at the same button shows.
    w->Data1Buttons.at(3)->click();
    w->txtFields.at(1)->setText(QStringLiteral("Kanne groß")); // pending: written by the rebuild's first move
    // Earlier boxes are cleared so the count below holds only the rebuild's message.
    m_prompter->boxes.clear();
    w->cbaktualisieren_Click();
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("Es wurden 2 Artikel aktualisiert."));
    QCOMPARE(w->txtFields.at(1)->text(), QStringLiteral("Tasse")); // the last article found
    // Record 1 is the first article, "Tasse", as the last form found.
    QCOMPARE(w->Data1Caption->text(), QStringLiteral("Datensatz: 1"));
    w->Data1Buttons.at(3)->click();
    QCOMPARE(w->txtFields.at(1)->text(), QStringLiteral("Kanne groß"));
}

void TestShopWindow::takesThePageHeading()
{
    frmgvrshop *w = openWindow();
    w->cbNimmUeberschrift->click();
    QCOMPARE(w->txtFields.at(1)->text(), QStringLiteral("Tassen"));
    w->cbnimmenglisch->click();
    QCOMPARE(w->txtFields.at(2)->text(), QStringLiteral("Tassen"));
}

// The name boxes take at most 50 typed characters, yet a longer stored name is shown and saved
// whole, and backspace still shortens it.
void TestShopWindow::nameLimitBindsTypingOnly()
{
    const QString longName(60, u'x');
    // Inserted directly through SQL, so the 60-character name bypasses the window's typing limit.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Artikel (Artikel_deutsch, Artikel_englisch, Preis_Euro) "
                                         "VALUES (?, 'a', 1)"),
                          { longName }));
    frmgvrshop *w = openWindow();
    QLineEdit *box = w->txtFields.at(1);
    QCOMPARE(box->text(), longName); // a longer stored name is shown whole
    box->setFocus();
    // The cursor goes to the end without a selection, so the typed keys would append.
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("yz"));
    QCOMPARE(box->text(), longName); // typing does not lengthen it
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text().size(), 59);

    QLineEdit *english = w->txtFields.at(2);
    english->clear();
    // Of 55 typed characters only the first 50 are kept.
    QTest::keyClicks(english, QString(55, u'e'));
    QCOMPARE(english->text().size(), 50);
    QVERIFY(w->cmdUpdate_Click());
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QStringLiteral("SELECT Artikel_deutsch, Artikel_englisch FROM Artikel")) && q.next());
    QCOMPARE(q.value(0).toString().size(), 59); // never cut by the save
    QCOMPARE(q.value(1).toString(), QString(50, u'e')); // the keys taken back are not stored either
}

QTEST_MAIN(TestShopWindow)
#include "tst_shopwindow.moc"
