// The exported site as a visitor meets it: every internal link, picture and script of every
// page resolves to a file of the export folder (walked with HtmlDocument), and every page
// opens in a browser engine with its pictures loaded and its paging bar laid out.

#include "exportfixture.h"
#include "exportjob.h"
#include "fakes.h"
#include "htmltokens.h"
#include "messages.h"
#include "sitecheck.h"
#include "testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineView>
#include <QtTest>

// init gives each test slot a fresh environment, clock, prompter and filled project. exportSite
// runs the export into that project's folder before the checks.
class TestExportBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyAddressResolves();
    void everyPageOpensInABrowser();
    void tokensEndScriptsAsTheBrowser_data();
    void tokensEndScriptsAsTheBrowser();

private:
    void exportSite();

    // Owned by the test object, created in init and released in cleanup for each test slot.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
};

void TestExportBrowser::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(m_project->fill());
    // A failed QVERIFY here fails the test slot that follows, before its body runs.
    QVERIFY(OpenLanguageDb());
}

void TestExportBrowser::cleanup()
{
    // Released in the reverse order of creation.
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

void TestExportBrowser::exportSite()
{
    ExportJob job(m_project->request());
    const ExportResult r = job.run();
    // Expects a full run of 11 pages. Both checks then expect pageFiles to find exactly 11 page
    // files.
    QCOMPARE(r.outcome, ExportResult::Completed);
    QCOMPARE(r.pagesWritten, 11);
}

void TestExportBrowser::everyAddressResolves()
{
    exportSite();
    const QString folder = m_project->exportFolder();
    const QStringList pages = pageFiles(folder);
    QCOMPARE(pages.size(), 11);
    QStringList problems;
    for (const QString &page : pages)
        problems << addressProblems(folder, page);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestExportBrowser::everyPageOpensInABrowser()
{
    exportSite();
    QWebEngineView view;
    // The view is shown at a fixed size so the page gets a real layout; only then are the measured
    // box sizes of the paging bar meaningful.
    view.resize(1200, 900);
    view.show();
    for (const QString &page : pageFiles(m_project->exportFolder())) {
        if (page.endsWith(QLatin1String(".php")))
            continue; // source text for a server
        const QString name = QFileInfo(page).fileName();
        // No picture is ignored, so any local picture that fails to load is reported with the page
        // name.
        const PageLook look = lookAtPage(view, page);
        QVERIFY2(look.loaded, qPrintable(name));
        QVERIFY2(look.title.startsWith(QStringLiteral("Meine Seite: ")), qPrintable(name));
        QVERIFY2(look.brokenPictures.isEmpty(), qPrintable(name + QStringLiteral(": ") + look.brokenPictures));
        // The paging bar runs across the bottom row in one line, not word by word down the page.
        QVERIFY2(look.barWidth > 100 && look.barHeight > 0 && look.barHeight < 25,
                 qPrintable(QStringLiteral("%1: paging bar %2 x %3").arg(name).arg(look.barWidth).arg(look.barHeight)));
    }
}

void TestExportBrowser::tokensEndScriptsAsTheBrowser_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("a comment that closes at once")
        << "<script>a = '<!-->'; s = '<script>';</script><img src=\"a.png\"></script><img src=\"a2.png\">";
    QTest::newRow("a comment of three dashes")
        << "<script>a = '<!--->'; s = '<script>';</script><img src=\"b.png\"></script><img src=\"b2.png\">";
    QTest::newRow("a script written inside a comment")
        << "<script><!-- w('<script>y</script>'); --></script><img src=\"c.png\">";
    QTest::newRow("a script opened in a comment the comment's end leaves")
        << "<script><!-- <script> --></script><img src=\"d.png\">";
    QTest::newRow("a script opened in a comment and not closed")
        << "<script>a = '<!--'; b = '<script>'; c = 1;</script><img src=\"e.png\"></script><img src=\"f.png\">";
    QTest::newRow("an end tag in capitals with a blank") << "<SCRIPT>a = '</SCRIPT >'</SCRIPT><img src=\"g.png\">";
    QTest::newRow("a comment with a bang") << "<script>x<!-- y --!></script><img src=\"h.png\">";
    QTest::newRow("a noscript whose comment holds its end tag")
        << "<noscript><!-- </noscript><img src=\"i.png\"> --></noscript><img src=\"j.png\">";
    QTest::newRow("a noscript with elements left open")
        << "<noscript><p>x<a href=\"y.htm\">z<table><tr><td>t</noscript><img src=\"k.png\">";
    QTest::newRow("a noscript holding a script")
        << "<noscript><script>a = '</noscript>';</script></noscript><img src=\"l.png\">";
}

// The tokens that carry addresses end scripts and noscripts where a browser engine (scripting on)
// ends them: its scripts and noscripts hold the same texts, and the same pictures are elements.
void TestExportBrowser::tokensEndScriptsAsTheBrowser()
{
    QFETCH(QString, html);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("seite.htm")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The fragment is wrapped in a full UTF-8 document with a charset declaration, so the engine
    // reads the text as written.
    f.write((QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8><title>t</title></head><body>") + html
             + QStringLiteral("</body></html>")).toUtf8());
    f.close();
    QWebEngineView view;
    // The page returns, in document order, the text content of each script and noscript and the
    // written src of each picture.
    const QString answer = evaluateInPage(view, f.fileName(), QStringLiteral(
        "JSON.stringify({ s: [...document.querySelectorAll('script,noscript')].map(e => e.textContent),"
        " i: [...document.images].map(e => e.getAttribute('src')) })"));
    const QJsonObject browser = QJsonDocument::fromJson(answer.toUtf8()).object();
    QVERIFY2(!browser.isEmpty(), qPrintable(answer));

    QJsonArray texts;
    QJsonArray images;
    // End of the most recent noscript content. Tokens before it are skipped, because with
    // scripting on the browser keeps that content as plain text.
    qsizetype noscriptEnd = -1;
    const QList<std::pair<qsizetype, qsizetype>> noscripts = HtmlTokens::noscriptContents(html);
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.begin < noscriptEnd)
            return; // the text of a noscript, for a browser that runs scripts
        if (t.kind == HtmlTokens::Kind::RawText
            && HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("script")))
            texts.append(html.mid(t.begin, t.end - t.begin));
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        if (HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("noscript"))) {
            // A noscript's content range is the one starting exactly where its start tag ends. Its
            // text is recorded, as the browser's textContent would be.
            for (const auto &[begin, end] : noscripts)
                if (begin == t.end) {
                    texts.append(html.mid(begin, end - begin));
                    noscriptEnd = end;
                }
        }
        if (HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("img")))
            for (const HtmlTokens::Attribute &a : t.attributes)
                if (HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("src")))
                    images.append(html.mid(a.valueBegin, a.valueEnd - a.valueBegin));
    });
    // Both lists must match the browser's lists item by item and in the same order.
    QCOMPARE(texts, browser.value(QStringLiteral("s")).toArray());
    QCOMPARE(images, browser.value(QStringLiteral("i")).toArray());
}

QTEST_MAIN(TestExportBrowser)
#include "tst_exportbrowser.moc"
