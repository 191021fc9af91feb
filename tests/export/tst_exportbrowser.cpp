// The exported site as a visitor meets it: every internal link, picture and script of every
// page resolves to a file of the export folder (walked with HtmlDocument), and every page
// opens in a browser engine with its pictures loaded and its paging bar laid out.

#include "exportfixture.h"
#include "exportjob.h"
#include "fakes.h"
#include "messages.h"
#include "sitecheck.h"
#include "testenv.h"

#include <QWebEngineView>
#include <QtTest>

class TestExportBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyAddressResolves();
    void everyPageOpensInABrowser();

private:
    void exportSite();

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
    QVERIFY(OpenLanguageDb());
}

void TestExportBrowser::cleanup()
{
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

void TestExportBrowser::exportSite()
{
    ExportJob job(m_project->request());
    const ExportResult r = job.run();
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
    view.resize(1200, 900);
    view.show();
    for (const QString &page : pageFiles(m_project->exportFolder())) {
        if (page.endsWith(QLatin1String(".php")))
            continue; // source text for a server
        const QString name = QFileInfo(page).fileName();
        const PageLook look = lookAtPage(view, page);
        QVERIFY2(look.loaded, qPrintable(name));
        QVERIFY2(look.title.startsWith(QStringLiteral("Meine Seite: ")), qPrintable(name));
        QVERIFY2(look.brokenPictures.isEmpty(), qPrintable(name + QStringLiteral(": ") + look.brokenPictures));
        // The paging bar runs across the bottom row in one line, not word by word down the page.
        QVERIFY2(look.barWidth > 100 && look.barHeight > 0 && look.barHeight < 25,
                 qPrintable(QStringLiteral("%1: paging bar %2 x %3").arg(name).arg(look.barWidth).arg(look.barHeight)));
    }
}

QTEST_MAIN(TestExportBrowser)
#include "tst_exportbrowser.moc"
