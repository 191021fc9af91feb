// The i-mode site in a browser engine: the viewer page (UTF-8) holds the i-mode page in its
// frame, and the page's umlauts come out as written; an i-mode page (Windows-1252) shows, runs
// and styles the letters of the page as written.

#include "exportfixture.h"
#include "fakes.h"
#include "imodejob.h"
#include "imodepreview.h"
#include "sitecheck.h"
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
    void pageReadsAsWritten_data();
    void pageReadsAsWritten();
};

// Each row names a page of the exported site and the title its frame must show, umlauts included.
void TestImodeBrowser::viewerShowsUmlauts_data()
{
    // The page the viewer is pointed at, and a text of it with umlauts.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("home page title") << "index.htm" << "Meine Seite: Willkommen & Grüße";
    QTest::newRow("page title") << "01.htm" << "Meine Seite: Über uns";
}

// Exports the filled project as an i-mode site, opens the prepared viewer page in a browser engine
// and reads the title of the page loaded into the viewer's frame.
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
    // Waits up to 20 seconds for the viewer itself to load, and checks that the load succeeded.
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    // The frame's page, once it has loaded.
    QString title;
    // `runJavaScript` answers asynchronously. Each poll sends the query, and `qWait` then runs the
    // event loop so the callback can set the title. An empty string means the frame is missing or
    // not yet complete, so polling goes on for up to 20 seconds.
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

// Each row gives the HTML and heading written into page 01, a JavaScript expression evaluated in
// the exported page, and the string it must yield.
void TestImodeBrowser::pageReadsAsWritten_data()
{
    // Content and heading of page 01, an expression evaluated in its i-mode page, and its value
    // as the page written in the editor gives it.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    const QString out = QStringLiteral("document.getElementById('q').textContent");
    const QString before = QStringLiteral("getComputedStyle(document.getElementById('q'), '::before').content");
    // 'Łódź ☃ 😀' is nine UTF-16 units long: four letters, two spaces, the snowman and two for the
    // emoji. The length shows the text reached the script without change.
    QTest::newRow("script: letters outside the code page")
        << QString::fromUtf8("<p id=q></p><script>var s = 'Łódź ☃ 😀'; q.textContent = s + '|' + s.length;</script>")
        << "Über uns" << out << QString::fromUtf8("Łódź ☃ 😀|9");
    QTest::newRow("script: letter in an identifier and a regular expression")
        << QString::fromUtf8("<p id=q></p><script>var Ωmega = /^[Ł-Ń]ódź$/.test('Łódź'); q.textContent = Ωmega;</script>")
        << "Über uns" << out << "true";
    // In JavaScript '\Ł' is just Ł, while '\\Ł' (from `\\\\Ł` in the C++ source) is a backslash
    // and Ł; together they give `Ł\Ł`.
    QTest::newRow("script: backslash before a letter")
        << QString::fromUtf8("<p id=q></p><script>q.textContent = '\\Ł' + '\\\\Ł';</script>") << "Über uns" << out
        << QString::fromUtf8("Ł\\Ł");
    QTest::newRow("script: type text/javascript")
        << QString::fromUtf8("<p id=q></p><script type=\"text/javascript\">q.textContent = 'Ω';</script>")
        << "Über uns" << out << QString::fromUtf8("Ω");
    // U+0080 must reach the script as code 128, not as the character Windows-1252 assigns to byte
    // 0x80.
    QTest::newRow("script: C1 control")
        << QStringLiteral("<p id=q></p><script>q.textContent = '%1'.charCodeAt(0);</script>").arg(QChar(0x80))
        << "Über uns" << out << "128";
    QTest::newRow("script: JSON data")
        << QString::fromUtf8("<p id=q></p><script type=\"application/json\" id=j>{\"a\": \"Łódź\"}</script>"
                             "<script>q.textContent = JSON.parse(j.textContent).a;</script>")
        << "Über uns" << out << QString::fromUtf8("Łódź");
    QTest::newRow("script: markup template put into the page")
        << QString::fromUtf8("<p id=q></p><script type=\"text/x-template\" id=t><b>Łódź</b></script>"
                             "<script>q.innerHTML = t.textContent;</script>")
        << "Über uns" << out << QString::fromUtf8("Łódź");
    // `getComputedStyle(...).content` returns the string in double quotes, hence the quotes in the
    // expected value.
    QTest::newRow("style: letters outside the code page")
        << QString::fromUtf8("<style>#q::before { content: 'Łódź 😀' }</style><p id=q></p>") << "Über uns" << before
        << QString::fromUtf8("\"Łódź 😀\"");
    // a and b are hex digits, so this row checks that they stay separate letters right after Ł.
    QTest::newRow("style: no letter after the escape taken into it")
        << QString::fromUtf8("<style>#q::before { content: 'Łab' } .Ł { color: red }</style><p id=q></p>")
        << "Über uns" << before << QString::fromUtf8("\"Łab\"");
    QTest::newRow("style: class name outside the code page")
        << QString::fromUtf8("<style>.Ωx { color: rgb(1, 2, 3) }</style><p id=q class=Ωx>x</p>") << "Über uns"
        << "getComputedStyle(document.getElementById('q')).color" << "rgb(1, 2, 3)";
    QTest::newRow("text and attributes: references")
        << QString::fromUtf8("<p id=q title=\"Ω\">Łódź ☃</p>") << "Über uns"
        << "document.getElementById('q').textContent + '|' + document.getElementById('q').title"
        << QString::fromUtf8("Łódź ☃|Ω");
    // U+0080 and U+009F must not appear in `innerText`; only a, b and c remain.
    QTest::newRow("text: C1 controls are no letters")
        << QStringLiteral("<p id=q>a%1b%2c</p>").arg(QChar(0x80), QChar(0x9F)) << "Über uns"
        << "document.getElementById('q').innerText" << "abc";
    // U+0081 must stay in `textContent` unchanged.
    QTest::newRow("text: C1 control without a letter of its own")
        << QStringLiteral("<p id=q>a%1b</p>").arg(QChar(0x81)) << "Über uns" << out
        << QStringLiteral("a%1b").arg(QChar(0x81));
    // The heading goes into the title after the site's prefix, and bracketed placeholders must
    // appear there as written.
    QTest::newRow("heading: placeholder in the title")
        << "<p>x</p>" << "[gvr:Titel] & [gvr:Textfarbe]" << "document.title"
        << "Meine Seite: [gvr:Titel] & [gvr:Textfarbe]";
    // The result is true only if the body text contains the heading, placeholder as written,
    // between a '>' and a '<' character.
    QTest::newRow("heading: placeholder in the menu")
        << "<p>x</p>" << "Farbe [gvr:Textfarbe]" << "document.body.innerText.includes('>Farbe [gvr:Textfarbe]<')"
        << "true";
}

// What a visitor of an i-mode page meets is what the page as written shows, runs and styles.
void TestImodeBrowser::pageReadsAsWritten()
{
    QFETCH(QString, html);
    QFETCH(QString, heading);
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    TestEnvironment env;
    FakeClock clock;
    fixture::Project project;
    QVERIFY(project.isOpen());
    QVERIFY(project.fill());
    // Writes the row's HTML and heading into page 01 before the export, so the run writes them
    // into imode/01.htm.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ?, \"Überschrift\" = ? WHERE id = '01'"),
                          { html, heading }));
    ImodeRequest request;
    request.settings = project.settings();
    request.settings.imodeKopfTyp = 3;
    ImodeExportJob job(request);
    QCOMPARE(job.run().outcome, ExportResult::Completed);
    QWebEngineView view;
    view.resize(400, 600);
    view.show();
    // `evaluateInPage` loads the exported page in the view and returns the expression's value as a
    // string.
    QCOMPARE(evaluateInPage(view, project.exportFolder() + QStringLiteral("imode/01.htm"), expression), expected);
}

QTEST_MAIN(TestImodeBrowser)
#include "tst_imodebrowser.moc"
