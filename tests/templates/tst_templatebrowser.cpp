// The export's fixture site through every template layout, as a visitor meets it: every
// internal link, picture, stylesheet and script of every page resolves to a file of the export
// folder (walked with HtmlDocument), with the base URL set and without one, and every page
// opens in a browser engine with its pictures loaded and its paging bar on one line.

#include "exportfixture.h"
#include "exportjob.h"
#include "fakes.h"
#include "layoutlist.h"
#include "messages.h"
#include "sitecheck.h"
#include "sitesettings.h"
#include "testenv.h"

#include <QWebEngineView>
#include <QtTest>

class TestTemplateBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyAddressResolves_data();
    void everyAddressResolves();
    void everyPageOpensInABrowser_data();
    void everyPageOpensInABrowser();

private:
    void addRows();
    void exportSite(int index, const QString &basisUrl, int paging);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
    QStringList m_missing; // names of the files the run found nowhere
};

void TestTemplateBrowser::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(m_project->fill());
    QVERIFY(OpenLanguageDb());
}

void TestTemplateBrowser::cleanup()
{
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

void TestTemplateBrowser::addRows()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("basisUrl");
    QTest::addColumn<int>("paging");
    const std::pair<int, const char *> layouts[] = {
        { 1, "Navigation in Laschen oben" }, { 2, "ohne alles" }, { 3, "einfache Tabelle" }, { 5, "user layout" } };
    for (const auto &[index, name] : layouts) {
        QTest::addRow("%s, base URL, text links floating", name) << index << "www.example.org" << 0;
        QTest::addRow("%s, no base URL, text links fixed", name) << index << "" << 1;
        QTest::addRow("%s, no base URL, pictures fixed", name) << index << "" << 3;
    }
}

void TestTemplateBrowser::exportSite(int index, const QString &basisUrl, int paging)
{
    ExportRequest request = m_project->request();
    const QStringList entries = builtInLayouts() + userLayoutEntries();
    request.layoutIndex = index;
    request.layoutEntry = entries.value(index);
    request.settings.basisUrl = basisUrl;
    request.settings.blaettern = paging;
    ExportJob job(request);
    const ExportResult r = job.run();
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    QCOMPARE(r.pagesWritten, 11);
    m_missing.clear();
    for (const QString &m : r.missingFiles)
        m_missing << QFileInfo(m).fileName();
    // The fixture's one missing picture stands in its server page, which goes out as written:
    // the run looks for none of its files.
    QCOMPARE(m_missing, QStringList());
    QCOMPARE(r.rawPages, QStringList { "kontakt.php" });
    m_missing = QStringList { "fehlt.jpg" };
}

void TestTemplateBrowser::everyAddressResolves_data() { addRows(); }

void TestTemplateBrowser::everyAddressResolves()
{
    QFETCH(int, index);
    QFETCH(QString, basisUrl);
    QFETCH(int, paging);
    exportSite(index, basisUrl, paging);
    const QString folder = m_project->exportFolder();
    const QStringList pages = pageFiles(folder);
    QCOMPARE(pages.size(), 11);
    QStringList problems;
    for (const QString &page : pages)
        problems << addressProblems(folder, page, m_missing);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestTemplateBrowser::everyPageOpensInABrowser_data() { addRows(); }

void TestTemplateBrowser::everyPageOpensInABrowser()
{
    QFETCH(int, index);
    QFETCH(QString, basisUrl);
    QFETCH(int, paging);
    exportSite(index, basisUrl, paging);
    QWebEngineView view;
    view.resize(1200, 900);
    view.show();
    for (const QString &page : pageFiles(m_project->exportFolder())) {
        if (page.endsWith(QLatin1String(".php")))
            continue; // source text for a server
        const QString name = QFileInfo(page).fileName();
        // The fixture's one missing picture is reported by the run, not expected to load.
        const PageLook look = lookAtPage(view, page, QStringLiteral("fehlt.jpg"));
        QVERIFY2(look.loaded, qPrintable(name));
        QVERIFY2(look.brokenPictures.isEmpty(), qPrintable(name + QStringLiteral(": ") + look.brokenPictures));
        if (look.barWidth < 0)
            continue; // "einfache Tabelle" has no paging bar
        // Without a bottom cell of their own ("ohne alles", user layouts) the paging bar stands
        // in the flow of the page: on one line, drawn over nothing.
        if (index != 1) {
            QVERIFY2(look.barInFlow && look.barCovers == 0,
                     qPrintable(QStringLiteral("%1: paging bar in flow %2, covers %3")
                                    .arg(name)
                                    .arg(look.barInFlow)
                                    .arg(look.barCovers)));
        } else if (look.localStyleSheets == 0) {
            // The tabs layout keeps its floating bar on one line through the stylesheet (external
            // and auction pages with a base URL take it from the web).
            continue;
        }
        QVERIFY2(look.barWidth > 20 && look.barHeight > 0 && look.barHeight < 25,
                 qPrintable(QStringLiteral("%1: paging bar %2 x %3").arg(name).arg(look.barWidth).arg(look.barHeight)));
    }
}

QTEST_MAIN(TestTemplateBrowser)
#include "tst_templatebrowser.moc"
