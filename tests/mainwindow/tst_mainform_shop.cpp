// The main window's side of the shop and auction tools: the Extras menu, the one shop window
// and its end when another project is opened, and the three auction buttons.
#include "mainform.h"

#include "apppaths.h"
#include "auction.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmgvrshop.h"
#include "globals.h"
#include "mainformfixture.h"
#include "messages.h"
#include "projectdb.h"
#include "shopbinding.h"
#include "shopmessages.h"
#include "testenv.h"
#include "update01.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// Message numbers that the tests match against m_prompter->messageNumbers(); the shop and auction
// numbers come from the included headers, and these two are defined here.
constexpr int kMsgHtmlCopied = 46;
constexpr int kMsgExportedPageMissing = 47;

// Three pages keyed "00", "01" and "02", which appear in the page tree as "@00", "@01" and "@02";
// openWindow later gives page "01" the file-name pattern 'Seite*.htm'.
const QList<Page> kSite = {{"00", "Start"}, {"01", "Angebot"}, {"02", "Kontakt"}};

// The first value a query gives in the project file at path, read beside the open project;
// "<none>" when it gives none.
QString valueIn(const QString &path, const QString &sql, const QVariantList &binds = {})
{
    QString value = QStringLiteral("<none>");
    {
        // A connection of its own, named "look", so the project's connection stays untouched; db
        // and the query live in the inner scope so that both are destroyed before removeDatabase,
        // which otherwise finds the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &b : binds)
                q.addBindValue(b);
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return value;
}

// Reads one row of the project's Einstellungen table by its key, for example settingIn(first,
// "ShopID") gives "4711" once the shop window has saved that value.
QString settingIn(const QString &path, const QString &key)
{
    return valueIn(path, QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ?"), {key});
}

// A failed open records the failure and returns from this helper only; the calling test goes on
// and then fails on its own comparisons.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// Drives a real Mainform over a fresh test project, with a fake prompter and a fake shell standing
// in for message boxes, file dialogs and the browser.
class TestMainformShop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void extrasMenuOrder_data();
    void extrasMenuOrder();
    void oneShopWindowAtMost();
    void openingAnotherProjectClosesTheShopWindow();
    void refusedShopSettingKeepsTheProject();
    void articleEditsKeptOpenKeepTheProgramOpen();
    void copyHtml_data();
    void copyHtml();
    void categoriesOpenInTheBrowser();
    void metaTag_data();
    void metaTag();
    void itemNumberMessageInTheUiLanguage_data();
    void itemNumberMessageInTheUiLanguage();

private:
    // Builds the project, widens it to the current schema and shows the main window; each test
    // calls it first, so state from an earlier test never carries over.
    void openWindow();
    // Presses the node of key in the page tree, as the user does: its page goes into the editor.
    void press(const QString &key);
    // Null whenever no shop window is open, which the tests use to see that a window has closed.
    frmgvrshop *shopWindow() const { return m_w->shop()->shopWindow(); }

    // cleanup resets these one by one instead of leaving it to destruction order, so the window
    // goes first while the fakes and the environment still exist.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<FakeShell> m_shell;
    // Handed to the Mainform constructor in openWindow; this class never deletes it.
    FakeHtmlEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
};

void TestMainformShop::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    // Any question for which no answer is queued gets No.
    m_prompter->defaultAnswer = MsgBox::No;
    m_shell = std::make_unique<FakeShell>();
    // Every test starts in German; the language database is reopened so that message texts follow
    // AktSprache.
    AktSprache = QStringLiteral("GER");
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
}

void TestMainformShop::cleanup()
{
    // The main window closes before the project database, and the project closes before the
    // environment that holds its file is removed.
    m_w.reset();
    closeProjectDb();
    m_shell.reset();
    m_prompter.reset();
    m_env.reset();
}

void TestMainformShop::openWindow()
{
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), kSite).isEmpty());
    // Page "01" gets a pattern, so its exported file name is built from the pattern and the page
    // key, for example "Seite01.htm".
    exec(QStringLiteral("UPDATE Seite SET dateiname = 'Seite*.htm' WHERE id = '01'"));
    QVERIFY(UpdDatabase()); // the article table, as the project open makes it
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    QVERIFY(showMainform(*m_w));
}

void TestMainformShop::press(const QString &key)
{
    // The key is the failure message, so a missing node names itself.
    QVERIFY2(pressTreeNode(*m_w, key), qPrintable(key));
    QCOMPARE(m_w->AktSeitenKey, key);
}

void TestMainformShop::extrasMenuOrder_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("languageMenu");
    QTest::newRow("German") << false << "&Sprache";
    QTest::newRow("English") << true << "&Language";
}

// The language is switched after the window is up, so this checks the menu as the language switch
// rebuilds it: the shop item keeps its text in both languages, and only the language submenu's
// title changes.
void TestMainformShop::extrasMenuOrder()
{
    QFETCH(bool, english);
    QFETCH(QString, languageMenu);
    openWindow();
    if (english)
        m_w->eng_Click();
    else
        m_w->GER_Click();
    const QList<QAction *> items = m_w->Extras->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0), m_w->mnuShop);
    QCOMPARE(items.at(0)->objectName(), QStringLiteral("mnuShop"));
    QCOMPARE(items.at(0)->text(), QStringLiteral("Shop ..."));
    QVERIFY(items.at(0)->isEnabled() && items.at(0)->isVisible());
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(items.at(1)->objectName(), QStringLiteral("mnuE1"));
    QCOMPARE(items.at(2), m_w->Language->menuAction());
    QCOMPARE(m_w->Language->title(), languageMenu);
}

void TestMainformShop::oneShopWindowAtMost()
{
    openWindow();
    m_w->mnuShop->trigger();
    QPointer<frmgvrshop> first = shopWindow();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // No message box during opening means the articles and settings were read without error.
    QVERIFY(m_prompter->boxes.isEmpty()); // the project's articles and settings were read
    QVERIFY(!first->isModal());
    QCOMPARE(first->parentWidget(), m_w.get()); // above the main window
    QCOMPARE(first->windowTitle(), QStringLiteral("Shop"));

    // The main window goes on working; the item brings the same window to the front.
    m_w->activateWindow();
    // Activation is asynchronous, so the check is retried until the window manager has acted.
    QTRY_COMPARE(QApplication::activeWindow(), m_w.get());
    m_w->mnuShop->trigger();
    QCOMPARE(shopWindow(), first.data());
    QCOMPARE(m_w->findChildren<frmgvrshop *>().size(), 1);
    // The second trigger only raises and activates the existing window instead of building another
    // one.
    QTRY_COMPARE(QApplication::activeWindow(), first.data());

    // Once closed, the item opens a new one, again only one.
    QVERIFY(first->cmdClose_Click());
    // The QPointer turns null only once the widget is actually deleted, which can happen later
    // than the close itself.
    QTRY_VERIFY(!first);
    QVERIFY(!shopWindow());
    m_w->mnuShop->trigger();
    QVERIFY(shopWindow());
    QCOMPARE(m_w->findChildren<frmgvrshop *>().size(), 1);
}

void TestMainformShop::openingAnotherProjectClosesTheShopWindow()
{
    openWindow();
    const QString first = dbProjektPfad();
    const QString second = m_env->file(QStringLiteral("zweites.db"));
    // The copy is a fresh empty project; QFile::copy keeps the source file's permissions, so write
    // permission is set explicitly before the project is opened.
    QVERIFY(QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), second));
    QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner);

    m_w->mnuShop->trigger();
    QPointer<frmgvrshop> shop = shopWindow();
    QVERIFY(shop);
    // An unsaved value typed into the window; opening the other project must save it into the
    // first project.
    shop->TBShopID->setText(QStringLiteral("4711"));
    // The file dialog of OpenProject takes its answer from this queue.
    m_prompter->files.enqueue(second);
    m_w->OpenProject->trigger();

    QCOMPARE(dbProjektPfad(), QFileInfo(second).absoluteFilePath());
    QTRY_VERIFY(!shop);
    QVERIFY(!shopWindow());
    // Closed as "&Schließen" closes it: the settings went into the project they belong to.
    QCOMPARE(settingIn(first, QStringLiteral("ShopID")), QStringLiteral("4711"));
    QCOMPARE(settingIn(second, QStringLiteral("ShopID")), QStringLiteral("<none>"));
    // The window of the other project shows that project's values.
    m_w->mnuShop->trigger();
    QVERIFY(shopWindow());
    // The value stored in the copied empty project, not the "4711" typed into the first one.
    QCOMPARE(shopWindow()->TBShopID->text(), QStringLiteral("9950"));
}

// A shop ID that is not all digits cannot be saved, so the window refuses to close and the project
// switch is called off before the file dialog opens.
void TestMainformShop::refusedShopSettingKeepsTheProject()
{
    openWindow();
    const QString first = dbProjektPfad();
    m_w->mnuShop->trigger();
    QPointer<frmgvrshop> shop = shopWindow();
    QVERIFY(shop);
    shop->TBShopID->setText(QStringLiteral("12a"));
    m_prompter->files.enqueue(m_env->file(QStringLiteral("zweites.db")));
    m_w->OpenProject->trigger();

    QVERIFY(m_prompter->shown(kMsgShopBadShopId));
    QCOMPARE(dbProjektPfad(), first);
    // The queued file was never taken, which proves the dialog was not shown.
    QCOMPARE(m_prompter->files.size(), 1); // no project was asked for
    QVERIFY(shop && shop->isVisible());
    QCOMPARE(shopWindow(), shop.data());
    // Nothing was written into the project, since the bad ID was refused.
    QCOMPARE(settingIn(first, QStringLiteral("ShopID")), QStringLiteral("<none>"));
}

// Ending the program closes the shop window as its close box does; when the user keeps
// pending article edits there, the program stays with its project open.
void TestMainformShop::articleEditsKeptOpenKeepTheProgramOpen()
{
    openWindow();
    m_w->mnuShop->trigger();
    QPointer<frmgvrshop> shop = shopWindow();
    QVERIFY(shop);
    // Field 1 is the one that ends up in Artikel_deutsch; together with field 3 it makes a pending
    // article edit.
    shop->txtFields.at(1)->setText(QStringLiteral("Tasse"));
    shop->txtFields.at(3)->setText(QStringLiteral("3"));
    // Cancel to the pending-edits question keeps the shop window and so stops the program from
    // ending.
    m_prompter->answers.enqueue(MsgBox::Cancel);
    QVERIFY(!m_w->close());
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { kMsgShopPendingEdits });
    QVERIFY(m_w->isVisible());
    QVERIFY(!m_w->isUnloaded());
    QVERIFY(dbProjekt().isValid());
    QVERIFY(shop && shop->isVisible());

    const QString project = dbProjektPfad();
    // Yes on the second try saves the article and lets the program end; the question is asked once
    // per close attempt, hence two in all.
    m_prompter->answers.enqueue(MsgBox::Yes);
    QVERIFY(m_w->close());
    QVERIFY(m_w->isUnloaded());
    QTRY_VERIFY(!shop);
    QCOMPARE(m_prompter->messageNumbers().count(kMsgShopPendingEdits), 2);
    QCOMPARE(valueIn(project, QStringLiteral("SELECT Artikel_deutsch FROM Artikel")), QStringLiteral("Tasse"));
}

void TestMainformShop::copyHtml_data()
{
    QTest::addColumn<int>("layout");         // index in ComboGrundlayout
    QTest::addColumn<QString>("pageKey");    // the page in the editor
    QTest::addColumn<QString>("boxPattern"); // typed into tbdateiname, not saved ("": as loaded)
    QTest::addColumn<QString>("file");       // written into the export folder ("": none)
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("clipboard");  // expected; "<unchanged>" when nothing is copied
    QTest::addColumn<int>("message");

    // The page is stored as single-byte text; the expected copy runs from the style block to the
    // end of the body, with the head before it and the closing HTML tag after it left out, and it
    // must show the same character after decoding.
    const QByteArray page = "<HTML><HEAD>\r\n<TITLE>Angebot</TITLE>\r\n<STYLE>p{}</STYLE>\r\n</HEAD>\r\n"
                            "<BODY>\r\n<p>K\xe4se</p>\r\n</BODY>\r\n</HTML>\r\n";
    const QString copied = QStringLiteral("<STYLE>p{}</STYLE>\r\n<BODY>\r\n<p>K\u00e4se</p>\r\n</BODY>\r\n");
    QTest::newRow("standard layout: the pattern as written")
        << 0 << "@01" << "" << "Seite01.htm" << page << copied << kMsgHtmlCopied;
    // With layout index 2 the expected name is the lower-case one, so in the row with layout 2 and
    // "Seite01.htm" the file counts as missing.
    QTest::newRow("template layout: the name in lower case")
        << 2 << "@01" << "" << "seite01.htm" << page << copied << kMsgHtmlCopied;
    QTest::newRow("the file the export wrote, not the pattern typed since")
        << 0 << "@01" << "Anders*.htm" << "Seite01.htm" << page << copied << kMsgHtmlCopied;
    // The home page's export is looked for as "index.htm" and not under the pattern.
    QTest::newRow("home page") << 0 << "@00" << "" << "index.htm" << page << copied << kMsgHtmlCopied;
    QTest::newRow("the other layout's file is no export of this one")
        << 2 << "@01" << "" << "Seite01.htm" << page << "<unchanged>" << kMsgExportedPageMissing;
    QTest::newRow("not exported") << 0 << "@01" << "" << "" << QByteArray() << "<unchanged>"
                                   << kMsgExportedPageMissing;
    // A file with no markup in it is found but yields nothing to copy, so the clipboard is left
    // alone.
    QTest::newRow("nothing to copy") << 0 << "@01" << "" << "Seite01.htm" << QByteArray("Text\r\n") << "<unchanged>"
                                     << kMsgAuctionNothingCopied;
}

void TestMainformShop::copyHtml()
{
    QFETCH(int, layout);
    QFETCH(QString, pageKey);
    QFETCH(QString, boxPattern);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, clipboard);
    QFETCH(int, message);
    openWindow();
    // The trailing slash lets folder + file form the path directly.
    const QString folder = m_env->file(QStringLiteral("site/"));
    QVERIFY(QDir().mkpath(folder));
    m_w->tbpfadexport->setText(folder);
    m_w->ComboGrundlayout->setCurrentIndex(layout);
    if (!file.isEmpty())
        writeFile(folder + file, content);
    press(pageKey);
    if (!boxPattern.isEmpty())
        m_w->tbdateiname->setText(boxPattern);
    // A known value, so that "<unchanged>" can be checked against it afterwards.
    QApplication::clipboard()->setText(QStringLiteral("vorher"));
    // Clearing the boxes leaves only the messages caused by the click.
    m_prompter->boxes.clear();

    m_w->cbEbayHTMLkopieren->click();
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { message });
    QCOMPARE(QApplication::clipboard()->text(), clipboard == QLatin1String("<unchanged>") ? QStringLiteral("vorher") : clipboard);
}

// The fake shell records each address it is asked to open instead of starting a browser.
void TestMainformShop::categoriesOpenInTheBrowser()
{
    openWindow();
    m_w->cbebaykategorien->click();
    QCOMPARE(m_shell->opened, QStringList { auctionCategoriesAddress() });
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestMainformShop::metaTag_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("script"); // in the box before
    QTest::addColumn<int>("answer");     // to the question whether to replace it
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QList<int>>("messages");

    const QString other = QStringLiteral("<script src='zaehler.js'></script>");
    // A redirect to another item number is recognised as an earlier tag and replaced without
    // asking.
    const QString earlier = QStringLiteral("<meta http-equiv='refresh' content='0; URL=") + auctionItemHost()
        + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=42'>");
    QTest::newRow("empty box") << "123456789" << "" << int(MsgBox::No) << true << QList<int>();
    QTest::newRow("an earlier redirect, without asking") << "123456789" << earlier << int(MsgBox::No) << true
                                                         << QList<int>();
    QTest::newRow("other text, kept") << "123456789" << other << int(MsgBox::No) << false
                                      << QList<int> { kMsgAuctionReplaceScript };
    QTest::newRow("other text, replaced") << "123456789" << other << int(MsgBox::Yes) << true
                                          << QList<int> { kMsgAuctionReplaceScript };
    QTest::newRow("no item number") << "" << "" << int(MsgBox::Yes) << false << QList<int> { kMsgAuctionBadNumber };
    // Anything but digits is refused, so no markup can reach the page's script box.
    QTest::newRow("markup in the item number") << "1'><script>alert(1)</script>" << other << int(MsgBox::Yes) << false
                                               << QList<int> { kMsgAuctionBadNumber };
}

void TestMainformShop::metaTag()
{
    QFETCH(QString, item);
    QFETCH(QString, script);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(QList<int>, messages);
    openWindow();
    press(QStringLiteral("@01"));
    m_w->tbScript->setPlainText(script);
    // Cleared so that the flag shows only what the click changed.
    m_w->SeiteGeaendert = false;
    m_w->TBEbayArtikelnummer->setText(item);
    m_prompter->boxes.clear();
    // Answers the replace question in the rows that ask it; in the other rows it is never taken.
    m_prompter->answers.enqueue(answer);

    m_w->CbEbayMetatag->click();
    QCOMPARE(m_prompter->messageNumbers(), messages);
    // The tag the button writes, built the same way from the host and the item number; for
    // "123456789" it ends in "item=123456789'>".
    const QString tag = QStringLiteral("<meta http-equiv='refresh' content='0; URL=") + auctionItemHost()
        + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") + item + QStringLiteral("'>");
    QCOMPARE(m_w->tbScript->toPlainText(), replaced ? tag : script);
    QCOMPARE(m_w->SeiteGeaendert, replaced);
    if (!replaced)
        return;
    // The page store keeps the tag with the page.
    QVERIFY(m_w->SavePage(QStringLiteral("@01")));
    QCOMPARE(value(QStringLiteral("SELECT script FROM Seite WHERE id = '01'")).toString(), tag);
}

void TestMainformShop::itemNumberMessageInTheUiLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("GER") << "GER"
                         << "Die Ebay-Artikelnummer besteht nur aus Ziffern. Die Artikelnummer enthält ein Zeichen, "
                            "das keine Ziffer ist. Die Seite wurde nicht geändert.";
    QTest::newRow("ENG") << "ENG"
                         << "The Ebay item number consists of digits only. The item number contains a character "
                            "that is not a digit. The page was not changed.";
}

void TestMainformShop::itemNumberMessageInTheUiLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    openWindow();
    // Changed after the window is up, so the message text is looked up when the click happens and
    // not when the window is built.
    AktSprache = language;
    // One non-digit in the number is enough to produce the message, and the page stays unchanged.
    m_w->TBEbayArtikelnummer->setText(QStringLiteral("12x"));
    m_prompter->boxes.clear();
    m_w->CbEbayMetatag->click();
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.last().text, text);
}

QTEST_MAIN(TestMainformShop)
#include "tst_mainform_shop.moc"
