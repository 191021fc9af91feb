// The shop in a real editor and in a real browser: order forms and the basket block survive
// a save and a reload of the page in the editor, and in an exported site served over http the
// buttons put the articles into the basket page without a script error.

#include "exportjob.h"
#include "fakes.h"
#include "messages.h"
#include "ordertext.h"
#include "shopcommands.h"
#include "shopsettings.h"
#include "testenv.h"
#include "update01.h"
#include "webeditor.h"

#include "../export/exportfixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Serves the files of one folder over http on 127.0.0.1 (GET only, nothing outside it).
class FolderServer : public QTcpServer
{
public:
    // The folder is canonicalised so that the prefix test in answer compares it with absolute
    // paths of the same form.
    explicit FolderServer(const QString &folder) : m_folder(QDir(folder).canonicalPath())
    {
        // One signal may announce several sockets, so the loop drains nextPendingConnection until
        // it returns null; each socket is the context of its own connections and is deleted after
        // it disconnects.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString address(const QString &file) const
    {
        // The file name is appended as given, so callers pass paths relative to the served folder.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(file);
    }

private:
    // A request may arrive in pieces across several readyRead signals, so bytes collect per socket
    // in m_pending until the blank line that ends the headers. For example, "GET /index.htm?x=1
    // HTTP/1.1" splits on spaces into the path "/index.htm?x=1"; the query is dropped and mid(1)
    // removes the leading slash.
    void answer(QTcpSocket *s)
    {
        QByteArray &request = m_pending[s];
        request += s->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        // The entry is removed once the request is complete, because the socket is closed after
        // this single answer.
        m_pending.remove(s);
        QString path = words.size() > 1 ? QUrl::fromPercentEncoding(words.at(1).split('?').first()) : QString();
        const QString file = QDir(m_folder).absoluteFilePath(path.mid(1));
        QFile f(file);
        QByteArray head;
        QByteArray body;
        // Any path containing "..", resolving outside the folder, or failing to open gets a 404
        // with an empty body.
        if (!path.contains(QLatin1String("..")) && file.startsWith(m_folder) && f.open(QIODevice::ReadOnly)) {
            body = f.readAll();
            // The type is chosen by extension, and anything unlisted is served as HTML in
            // windows-1252.
            const QByteArray type = file.endsWith(QLatin1String(".js")) ? "application/javascript"
                : file.endsWith(QLatin1String(".css"))                  ? "text/css"
                : file.endsWith(QLatin1String(".gif"))                  ? "image/gif"
                : file.endsWith(QLatin1String(".jpg"))                  ? "image/jpeg"
                                                                        : "text/html; charset=windows-1252";
            head = "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n";
        } else {
            head = "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n";
        }
        // The length header and "Connection: close" match the disconnect below, so each connection
        // carries exactly one request.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        s->write(head + body);
        s->disconnectFromHost();
    }

    QString m_folder;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// A page that keeps the script errors of what it shows.
class WatchedPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    // Holds console messages of error level as "source:line: message"; alerts holds the text of
    // each alert() call.
    QStringList errors;
    QStringList alerts;

protected:
    // The base implementation is not called, so no dialog opens and blocks the test.
    void javaScriptAlert(const QUrl &, const QString &message) override { alerts << message; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (level == ErrorMessageLevel)
            errors << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    }
};

// runJavaScript is asynchronous, so the event loop runs for up to 20 s until the callback sets
// done; on a timeout a warning is logged and an invalid QVariant is returned.
QVariant evaluate(QWebEnginePage &page, const QString &js)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(js, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qWarning("no answer to %s", qPrintable(js));
    return result;
}

bool load(QWebEngineView &view, const QString &address)
{
    // The spy is created before load is called, so a quick loadFinished cannot be missed; the
    // function returns true only if the signal came within 30 s and reported success.
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.load(QUrl(address));
    return loaded.wait(30000) && loaded.first().first().toBool();
}

// The commands' page over the real editor.
class ShopEditorPage : public ShopPage
{
public:
    explicit ShopEditorPage(WebEditor &editor) : m_editor(editor) {}
    // The script stays public so the test can count the references the shop commands write into
    // it.
    QString script;
    HtmlEditor *editor() override { return &m_editor; }
    bool headerMode() const override { return false; }
    void showEditor() override {}
    QString pageScript() const override { return script; }
    void setPageScript(const QString &s) override { script = s; }
    QString windowCaption() const override { return QString(); }
    // The page files the shop commands see for the site.
    QStringList siteFiles { QStringLiteral("wako_de.htm"), QStringLiteral("wako_en.htm") };
    QStringList sitePageFiles() const override { return siteFiles; }

private:
    WebEditor &m_editor;
};

// The name holds an apostrophe, an umlaut, a closing script tag and double quotes, and the browser
// test expects it back unchanged in the basket text.
const QString kName1 = QString::fromUtf8("Anna's Kräuter-Tasse </script>\"x\"");
// Ł and ź have no byte in windows-1252, the charset the server declares for every page, yet the
// name must come back intact.
const QString kName2 = QString::fromUtf8("Łódź Teller");

} // namespace

class TestShopBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formAndBasketSurviveSaveAndReload();
    void buttonsFillTheBasket_data();
    void buttonsFillTheBasket();
    void fullBasketSaysSoAndAddsNothing();

private:
    // Exports the shop site (a page with two order forms, the basket page wako_de.htm) in the
    // layout; the export folder, or "" when the export failed.
    QString exportShopSite(const QString &layout);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
};

void TestShopBrowser::init()
{
    // Each test gets a fresh environment, clock, prompter and project, and the project must be
    // open before the language database.
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(OpenLanguageDb());
}

void TestShopBrowser::cleanup()
{
    // The project goes first and the environment last.
    m_project.reset();
    CloseLanguageDb();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

void TestShopBrowser::formAndBasketSurviveSaveAndReload()
{
    WebEditor editor;
    editor.widget()->resize(800, 600);
    editor.widget()->show();
    // The editor must be shown and ready before it takes HTML, and each document change is
    // followed by another wait.
    QVERIFY(editor.waitUntilReady());
    editor.setDocumentHTML(QStringLiteral("<p id=\"a\">Angebot</p><p id=\"b\">Korb</p>"));
    QVERIFY(editor.waitUntilReady());
    ShopEditorPage page(editor);
    const QLocale german(QLocale::German, QLocale::Germany);
    ShopSettings s;

    editor.placeCaret(editor.elementById(QStringLiteral("a")), true);
    // The form is for article 7, and its price is written with the German decimal comma.
    QCOMPARE(insertOrderForm(page, { 7, kName1, QStringLiteral("12,5"), QString() }, s, german).status,
             ShopCommandStatus::Done);
    editor.placeCaret(editor.elementById(QStringLiteral("b")), true);
    QCOMPARE(insertBasketBlock(page, s).status, ShopCommandStatus::Done);

    // Saved and loaded again, as the page store does.
    const QString saved = editor.bodyInnerHTML();
    // The body HTML is loaded back into the editor, the same round trip a save and reload makes.
    editor.setDocumentHTML(saved);
    QVERIFY(editor.waitUntilReady());
    const QString reloaded = editor.bodyInnerHTML();
    QVERIFY2(reloaded.contains(QLatin1String("artikelinwako(7, '")), qPrintable(reloaded));
    QVERIFY2(reloaded.contains(QLatin1String("document.form7.mybutton.onclick = my_onclick")), qPrintable(reloaded));
    QVERIFY2(reloaded.contains(QLatin1String("wakozeigen(9950,'DEU','EUR');")), qPrintable(reloaded));
    // Exactly one form must come back, and it must be named after article 7.
    QCOMPARE(editor.forms().size(), 1);
    QCOMPARE(editor.forms().first().getAttribute(QStringLiteral("name")).toString(), QStringLiteral("form7"));

    // The reread form is found by the rebuild and by the check for a second form.
    s.deutsch = false;
    const ShopCommandResult rebuilt = rebuildOrderForms(page, s, german, [](qint64 n) {
        return std::optional<OrderArticle>(OrderArticle{ n, QStringLiteral("Cup"), QStringLiteral("2"), QString() });
    });
    QCOMPARE(rebuilt.count, 1);
    QVERIFY(editor.bodyInnerHTML().contains(QLatin1String("add to basket")));
    // A second form for article 7 is refused because the reloaded form is found on the page.
    QCOMPARE(insertOrderForm(page, { 7, QStringLiteral("Cup"), QStringLiteral("2"), QString() }, s, german).status,
             ShopCommandStatus::FormOnPage);
    // The script reference must appear once, even after the form, the basket block and the rebuild
    // have all run.
    QCOMPARE(page.script.count(QLatin1String("gvrshop.js")), 1);
}

void TestShopBrowser::buttonsFillTheBasket_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("Navigation linke Seite") << QStringLiteral("Navigation linke Seite");
    QTest::newRow("ohne alles") << QStringLiteral("ohne alles");
}

QString TestShopBrowser::exportShopSite(const QString &layout)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    ShopSettings s; // basket, German, quantity field, euro
    const QString forms = orderFormHtml({ 1, kName1, QStringLiteral("12,5"), QString() }, s, german)
        + QStringLiteral("<p>und</p>") + orderFormHtml({ 2, kName2, QStringLiteral("3"), QStringLiteral("4") }, s, german);
    const QDateTime t0(QDate(2024, 4, 1), QTime(10, 0));
    // The page table is emptied, then a shop page with both forms and a basket page with the file
    // name wako_de.htm are added, both with the shop script references. The result is an empty
    // string if any step or the export fails.
    if (!fixture::exec(QStringLiteral("DELETE FROM Seite"))
        || !fixture::addPage({ "00", "Shop", QStringLiteral("<h3 id=\"ueberschrift\">Shop</h3>") + forms, 1, "*.htm",
                               shopScriptReferences(), t0 })
        || !fixture::addPage({ "01", "Warenkorb",
                               QStringLiteral("<h3 id=\"ueberschrift\">Warenkorb</h3><P>") + basketBlockHtml(s), 1,
                               "wako_de.htm", shopScriptReferences(), t0 }))
        return QString();

    SiteSettings settings = m_project->settings();
    // The layout under test is set only in this copy of the site settings that the export uses.
    settings.grundlayout = layout;
    ExportJob job(ExportRequest::fromSettings(settings, m_project->header(), ExportRequest::Mode::WholeSite));
    if (job.run().outcome != ExportResult::Completed)
        return QString();
    return m_project->exportFolder();
}

void TestShopBrowser::buttonsFillTheBasket()
{
    QFETCH(QString, layout);
    const QString folder = exportShopSite(layout);
    QVERIFY(!folder.isEmpty());
    // The file names are appended directly, so the export folder must end with a separator.
    QVERIFY(QFile::exists(folder + QStringLiteral("wako_de.htm")));
    QVERIFY(QFile::exists(folder + QStringLiteral("gvrshop.js")));

    FolderServer server(folder);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The profile is declared before the page so that it outlives it.
    QWebEngineProfile profile; // off the record: no basket from another run
    WatchedPage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(1000, 800);
    view.show();

    QVERIFY(load(view, server.address(QStringLiteral("index.htm"))));
    {
        // The spy waits for the navigation the button starts, which leads to the basket page.
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        evaluate(page, QStringLiteral("document.form1.mybutton.click(); true"));
        QVERIFY(loaded.wait(30000));
    }
    QCOMPARE(view.url().fileName(), QStringLiteral("wako_de.htm"));
    QString basket = evaluate(page, QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(basket.contains(kName1), qPrintable(basket));
    // The price "12,5" entered on the order form must appear on the basket page as "12.50 EUR".
    QVERIFY2(basket.contains(QLatin1String("12.50 EUR")), qPrintable(basket));
    // Each name stands apart, so that no direction control in it turns the rest of its row.
    QCOMPARE(evaluate(page, QStringLiteral("document.querySelector('td bdi') ? document.querySelector('td "
                                           "bdi').textContent : ''")).toString(),
             kName1);

    // Index.htm is loaded again so that the second form starts fresh while the first article stays
    // in the basket.
    QVERIFY(load(view, server.address(QStringLiteral("index.htm"))));
    {
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        evaluate(page, QStringLiteral("document.form2.anzahl.value = '3'; document.form2.mybutton.click(); true"));
        QVERIFY(loaded.wait(30000));
    }
    basket = evaluate(page, QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(basket.contains(kName1) && basket.contains(kName2), qPrintable(basket));
    QVERIFY2(basket.contains(QLatin1String("9.00 EUR")), qPrintable(basket)); // 3 x 3.00
    // The first article's 12.50 plus the second article's 9.00 gives 21.50.
    QVERIFY2(basket.contains(QLatin1String("21.50 EUR")), qPrintable(basket)); // the total
    QVERIFY2(page.errors.isEmpty(), qPrintable(page.errors.join(QLatin1Char('\n'))));
    view.setPage(nullptr);
}

// A basket whose cookie cannot grow any more: the button says so, stays on the page and
// leaves the basket as it was.
void TestShopBrowser::fullBasketSaysSoAndAddsNothing()
{
    const QString folder = exportShopSite(QStringLiteral("Navigation linke Seite"));
    QVERIFY(!folder.isEmpty());
    FolderServer server(folder);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QWebEngineProfile profile;
    WatchedPage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(1000, 800);
    view.show();
    QVERIFY(load(view, server.address(QStringLiteral("index.htm"))));

    // Articles with 50-character umlaut names until the browser takes no more, then the room
    // left filled with one-letter articles, so that no further article fits.
    const int kept = evaluate(page, QStringLiteral(R"(
        var zeilen = [];
        var fuellen = function (name) {
            for (var i = zeilen.length; i < 400; i++) {
                zeilen.push([100 + i, name, 12.5, 18.75, 1].join('\t'));
                setCookie(gvrWakoCookie, zeilen.join('\n'), 7);
                if (getCookie(gvrWakoCookie) !== zeilen.join('\n')) {
                    zeilen.pop();
                    setCookie(gvrWakoCookie, zeilen.join('\n'), 7);
                    return;
                }
            }
        };
        fuellen(new Array(11).join('Äöüßé'));
        fuellen('x');
        gvrWakoLesen().length;)")).toInt();
    // Each row is joined by tabs, and the loop pops the last row whenever the cookie reads back
    // differently. The names are ten copies of a five-letter string, so 50 characters, and a count
    // strictly between 5 and 400 shows that the cookie filled up before the 400-row cap was
    // reached.
    QVERIFY2(kept > 5 && kept < 400, qPrintable(QString::number(kept)));

    // The spy is created before the click; the 300 ms wait gives the alert and any navigation time
    // to happen.
    QSignalSpy started(&page, &QWebEnginePage::loadStarted);
    evaluate(page, QStringLiteral("document.form1.mybutton.click(); true"));
    QTest::qWait(300);
    QCOMPARE(page.alerts.size(), 1);
    QVERIFY2(page.alerts.first().startsWith(QStringLiteral("Ihr Warenkorb ist voll.")), qPrintable(page.alerts.first()));
    QVERIFY(started.isEmpty()); // the visitor stays where the article is
    QCOMPARE(view.url().fileName(), QStringLiteral("index.htm"));
    // The basket must still hold the same number of rows, and article 1 must not be among them.
    QCOMPARE(evaluate(page, QStringLiteral("gvrWakoLesen().length")).toInt(), kept);
    QCOMPARE(evaluate(page, QStringLiteral("gvrWakoLesen().some(function (a) { return a.nr == 1; })")).toBool(), false);
    QVERIFY2(page.errors.isEmpty(), qPrintable(page.errors.join(QLatin1Char('\n'))));
    view.setPage(nullptr);
}

QTEST_MAIN(TestShopBrowser)
#include "tst_shopbrowser.moc"
