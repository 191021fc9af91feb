// The i-mode site as the program's own viewer shows it: the viewer page (UTF-8) holds the
// i-mode page in its frame, and the page's umlauts come out as written.

#include "exportfixture.h"
#include "fakes.h"
#include "imodejob.h"
#include "imodepreview.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

class TestImodeBrowser : public QObject
{
    Q_OBJECT

private slots:
    void viewerShowsUmlauts_data();
    void viewerShowsUmlauts();
};

void TestImodeBrowser::viewerShowsUmlauts_data()
{
    // The page the viewer is pointed at, and a text of it with umlauts.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("home page title") << "index.htm" << "Meine Seite: Willkommen & Grüße";
    QTest::newRow("page title") << "01.htm" << "Meine Seite: Über uns";
}

void TestImodeBrowser::viewerShowsUmlauts()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    TestEnvironment env;
    FakeClock clock;
    fixture::Project project;
    QVERIFY(project.isOpen());
    QVERIFY(project.fill());
    ImodeRequest request;
    request.settings = project.settings();
    request.settings.imodeKopfTyp = 3;
    ImodeExportJob job(request);
    QCOMPARE(job.run().outcome, ExportResult::Completed);

    const ImodePreview preview = prepareImodePreview(project.exportFolder(), page);
    QVERIFY2(preview.error.isEmpty(), qPrintable(preview.error));
    QWebEngineView view;
    view.resize(400, 600);
    view.show();
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.load(QUrl::fromLocalFile(preview.viewerPage));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    // The frame's page, once it has loaded.
    QString title;
    QVERIFY(QTest::qWaitFor(
        [&] {
            view.page()->runJavaScript(QStringLiteral("(function () { var f = document.getElementById('display');"
                                                      " var d = f && f.contentDocument;"
                                                      " return d && d.readyState == 'complete' ? d.title : ''; })()"),
                                       [&title](const QVariant &v) { title = v.toString(); });
            QTest::qWait(50);
            return !title.isEmpty();
        },
        20000));
    QCOMPARE(title, text);
}

QTEST_MAIN(TestImodeBrowser)
#include "tst_imodebrowser.moc"
