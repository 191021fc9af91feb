/*
 * Runs the fixture project through the export job for the built-in layouts and a user layout, then
 * checks the written site against reviewed golden pages, the folder's file list, the file
 * register, the lastgendate setting and the warnings about copies from outside the export folder.
 * Each test gets a fresh environment, fake clock, fake prompter and filled fixture project from
 * init. cleanup releases them in reverse order and also replaces the program folder that one test
 * points at a temporary folder. Other tests check that a refused layout leaves the disk, register
 * and setting untouched, and that the preview writes only into its own folder.
 */
#include "exportfixture.h"
#include "exportjob.h"
#include "exportmessages.h"
#include "fakes.h"
#include "layoutlist.h"
#include "messages.h"
#include "preview.h"
#include "testenv.h"

#include <QDirIterator>
#include <QtTest>

// The export's fixture project through every template layout, as the export run calls the
// generator: golden pages, the run's files and register, and a layout file that cannot be used.
class TestTemplateExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builtInLayoutsMatchGolden_data();
    void builtInLayoutsMatchGolden();
    void userLayoutFromTheProgramFolder();
    void damagedLayoutFileWritesNothing_data();
    void damagedLayoutFileWritesNothing();
    void previewWritesIntoItsOwnFolder();

private:
    // Each of these is created anew in init and released in cleanup, so no test sees another
    // test's project or prompter boxes.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
};

namespace {
using fixture::filesBelow;
using fixture::readFile;

using fixture::registerRows;

// Compares a written page with its reviewed golden file (or writes the golden file when
// GALVORA_UPDATE_GOLDEN is set).
void compareGolden(const QString &actualPath, const QString &goldenPath)
{
    // An empty page fails here, so a missing or unreadable output file can never match an empty
    // golden file.
    const QByteArray actual = readFile(actualPath);
    QVERIFY2(!actual.isEmpty(), qPrintable(actualPath));
    // In update mode the page becomes the new golden file, with its folder created as needed, and
    // nothing is compared, so the test passes whatever the page holds.
    if (qEnvironmentVariableIsSet("GALVORA_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(goldenPath).absolutePath());
        QFile g(goldenPath);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(actual);
        return;
    }
    // Outside update mode the golden file must exist and must not be empty.
    const QByteArray golden = readFile(goldenPath);
    QVERIFY2(!golden.isEmpty(), qPrintable(QStringLiteral("no golden file ") + goldenPath));
    if (actual == golden)
        return;
    // On a difference, both texts are split at LF and compared line by line. QList::value gives an
    // empty array past the end, so a page that is longer or shorter than its golden file fails at
    // the first extra line. QFAIL returns, so only the first differing line is reported.
    const QList<QByteArray> a = actual.split('\n'), g = golden.split('\n');
    for (int i = 0; i < qMax(a.size(), g.size()); ++i) {
        if (a.value(i) != g.value(i))
            QFAIL(qPrintable(QStringLiteral("%1 line %2:\n  actual: %3\n  golden: %4")
                                 .arg(goldenPath)
                                 .arg(i + 1)
                                 .arg(QString::fromLatin1(a.value(i)), QString::fromLatin1(g.value(i)))));
    }
}
}

// Any failed QVERIFY here fails the test function before its body runs, so no test works on a
// project that did not open or fill.
void TestTemplateExport::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(m_project->fill());
    QVERIFY(OpenLanguageDb());
}

void TestTemplateExport::cleanup()
{
    // Released in the reverse order of creation. Resetting the program folder matters after
    // damagedLayoutFileWritesNothing, because its temporary folder is deleted when that test
    // returns.
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
    AppPaths::setProgramFolder(QString());
}

void TestTemplateExport::builtInLayoutsMatchGolden_data()
{
    // Each row holds the layout index, the paging style and the subfolder of the golden directory
    // that holds that layout's pages.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("paging");
    QTest::addColumn<QString>("folder");
    // Each layout with another paging style: text links floating, picture links fixed, none.
    QTest::newRow("Navigation in Laschen oben") << 1 << 0 << "tabnavigation";
    QTest::newRow("ohne alles") << 2 << 3 << "sparta";
    QTest::newRow("einfache Tabelle") << 3 << 4 << "einfachetabelle";
}

void TestTemplateExport::builtInLayoutsMatchGolden()
{
    QFETCH(int, index);
    QFETCH(int, paging);
    QFETCH(QString, folder);
    ExportRequest request = m_project->request();
    request.layoutIndex = index;
    // The layout index also picks the entry text from the built-in list, so the index and the
    // entry always agree.
    request.layoutEntry = builtInLayouts().at(index);
    request.settings.blaettern = paging;
    ExportJob job(request);
    const ExportResult r = job.run();
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    // The fixture gives eleven pages, and one of them is the server page kontakt.php.
    QCOMPARE(r.pagesWritten, 11);
    // The server page goes out as written: its picture is not looked for, and the run names the page.
    QVERIFY(r.missingFiles.isEmpty());
    QCOMPARE(r.rawPages, QStringList { "kontakt.php" });

    const QString site = m_project->exportFolder();
    // First the eleven page files, then the stylesheet, the scripts, the picture popup and the
    // pictures in vok that the run is expected to write.
    const QStringList pages { "index.htm", "01.htm", "team0101.htm", "010101.htm", "01010101.htm", "02.htm",
                              "03.htm", "04.htm", "05.htm", "kontakt.php", "07.htm" };
    QStringList expected = pages;
    expected << "gvrstyle.css" << "cookiefunctions.js" << "gvrnav.js" << "gvrshop.js" << "picturetransfer.js"
             << "popupbild.htm"
             << "vok/gvrbanner.gif" << "vok/pixel.gif" << "vok/nav_home.gif" << "vok/nav_links.gif"
             << "vok/nav_rechts.gif" << "vok/nav_oben.gif" << "vok/nav_top.gif" << "vok/bild1.jpg" << "vok/kopf.jpg"
             << "vok/gross.jpg" << "vok/urlaub.jpg" << "vok/karre.gif";
    QStringList files = filesBelow(site);
    // The copy record in vok is dropped whether or not it exists. The folder's own record must
    // exist exactly once, and it is then removed from the list.
    files.removeAll(QStringLiteral("vok/.galvora-kopien"));
    // The folder's record of what the run wrote, never registered.
    QVERIFY(files.removeAll(QStringLiteral(".galvora-dateien")) == 1);
    // expected is sorted so that it can be compared with filesBelow's list as a whole.
    expected.sort();
    QCOMPARE(files, expected);
    // The register lists the run's files; nothing outside the export folder.
    QStringList rows;
    for (const QString &f : expected)
        rows << (f.startsWith(QLatin1String("vok/")) ? QStringLiteral("2 ") : QStringLiteral("1 ")) + f;
    rows.sort();
    QCOMPARE(registerRows(site), rows);
    // The run stores its time in lastgendate as UTC in ISO form. value_or turns a missing setting
    // into an empty string, which fails the comparison.
    QCOMPARE(readSetting(QStringLiteral("lastgendate")).value_or(QString()),
             QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toUTC().toString(Qt::ISODate));
    // The copies from outside the export folder are listed.
    QStringList outside;
    // Every problem of this completed run must be a warning. Their file names, sorted, are the
    // four pictures copied in from outside, with the letter case of their source files.
    for (const ExportProblem &p : r.problems) {
        QCOMPARE(p.severity, ExportProblem::Warning);
        outside << QFileInfo(p.item).fileName();
    }
    outside.sort();
    QCOMPARE(outside, QStringList({ "Gross.jpg", "Kopf.jpg", "Urlaub.JPG", "karre.gif" }));

    // Five of the pages are compared for each layout. One golden stylesheet serves every row.
    for (const QString &p : { "index.htm", "010101.htm", "01010101.htm", "02.htm", "05.htm" })
        compareGolden(site + p, QStringLiteral(GALVORA_TEST_SOURCE_DIR "/golden/") + folder + u'/' + p);
    compareGolden(site + "gvrstyle.css", QStringLiteral(GALVORA_TEST_SOURCE_DIR "/golden/gvrstyle.css"));
}

void TestTemplateExport::userLayoutFromTheProgramFolder()
{
    ExportRequest request = m_project->request();
    const QStringList entries = builtInLayouts() + userLayoutEntries();
    // The user layout is found by its display entry among the built-in and user entries. It must
    // be at index 5, and that index is passed to the run as layoutIndex.
    const qsizetype index = entries.indexOf(QStringLiteral("Seitenleiste mit Logo (seitenleiste.xml)"));
    QCOMPARE(index, 5);
    request.layoutIndex = int(index);
    request.layoutEntry = entries.at(index);
    request.settings.blaettern = 2;
    // The name prefix v2_ goes in front of every page file name, and the layout's own picture is
    // copied into vok.
    request.namenszusatz = QStringLiteral("v2_");
    ExportJob job(request);
    const ExportResult r = job.run();
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    const QString site = m_project->exportFolder();
    QVERIFY(QFileInfo::exists(site + "vok/galvora-logo.gif"));
    QVERIFY(QFileInfo::exists(site + "v2_index.htm"));
    QVERIFY(QFileInfo::exists(site + "v2_team0101.htm"));
    compareGolden(site + "v2_010101.htm", QStringLiteral(GALVORA_TEST_SOURCE_DIR "/golden/seitenleiste/v2_010101.htm"));
}

void TestTemplateExport::damagedLayoutFileWritesNothing_data()
{
    // Each row is a layout file the parser refuses, together with the text its message must
    // contain.
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("reason"); // with the line it names

    QTest::newRow("a tag not closed")
        << QByteArray("<root name='Kaputt'>\n  <template name='a'>\n    <code>x</code>\n  </templat>\n</root>\n")
        << "Zeile 4";
    QByteArray huge = "<root name='Kaputt'>\n  <template name='a'>\n    <code>x</code>\n  </template>\n  <template";
    for (int i = 0; i < 100000; ++i)
        huge += " a" + QByteArray::number(i) + "=''";
    QTest::newRow("100,000 attributes on one element") << huge + "/>\n</root>\n"
                                                       << "Zeile 5: Ein Element hat mehr als 256 Attribute.";
}

void TestTemplateExport::damagedLayoutFileWritesNothing()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, reason);
    // A program folder of its own, holding a damaged layout file.
    QTemporaryDir program;
    // The stylesheet template is copied from the built program folder before the switch, so the
    // new folder lacks only a usable layout.
    const QString built = AppPaths::programFolder();
    QDir().mkpath(program.filePath("xml"));
    QVERIFY(QFile::copy(built + "/gvrdefault.css", program.filePath("gvrdefault.css")));
    QFile bad(program.filePath("xml/kaputt.xml"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(layout);
    bad.close();
    AppPaths::setProgramFolder(program.path());

    // A register row from an earlier export. After the refused run it must still be the only row.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES ('/alt/', 'index', 'htm', 1, 1)")));
    // No picture folder yet: a refused layout must not make one either.
    QDir vok(m_project->exportFolder() + QStringLiteral("/vok"));
    QVERIFY(vok.removeRecursively());
    // A snapshot of every file under the project root. Comparing it after the run shows that
    // nothing was written, renamed or removed.
    const QStringList before = filesBelow(m_project->root());
    ExportRequest request = m_project->request();
    request.layoutIndex = 5;
    // Index 5 marks a user layout, and the entry names the damaged file in the temporary program
    // folder.
    request.layoutEntry = QStringLiteral("Kaputt (kaputt.xml)");
    ExportJob job(request);
    const ExportResult r = job.run();
    QCOMPARE(r.outcome, ExportResult::LayoutUnavailable);
    QCOMPARE(filesBelow(m_project->root()), before);
    QVERIFY(!vok.exists());
    QVERIFY(!readSetting(QStringLiteral("lastgendate")).has_value());
    QCOMPARE(registerRows(QStringLiteral("/")), QStringList { "1 alt/index.htm" });

    // The message names the file, the line and the reason.
    reportExportResult(r);
    // Reporting the refused result shows exactly one box through the fake prompter. Its text must
    // hold the full path of the layout file and the row's reason.
    QCOMPARE(m_prompter->boxes.size(), 1);
    const QString text = m_prompter->boxes.first().text;
    QVERIFY2(text.contains(program.filePath("xml/kaputt.xml")) && text.contains(reason), qPrintable(text));
}

void TestTemplateExport::previewWritesIntoItsOwnFolder()
{
    FakeShell shell;
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES ('/alt/', 'index', 'htm', 1, 1)")));
    // The header HTML is stored as a setting for the preview to use. Its picture is the outside
    // copy checked at the end.
    QVERIFY(writeSetting(QStringLiteral("KopfHTML"), m_project->header()));
    const QStringList siteBefore = filesBelow(m_project->exportFolder());
    SiteSettings settings = m_project->settings();
    settings.grundlayout = QStringLiteral("ohne alles");
    settings.blaettern = 1;
    // The preview renders one page with the layout named in the settings, writes it into the
    // preview folder and opens it through the fake shell.
    const ExportResult r = seitenvorschau(settings, QStringLiteral("ID:@00"), QString());
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    QCOMPARE(r.pagesWritten, 1);
    QCOMPARE(shell.opened, QStringList { previewFolder() + QStringLiteral("index.htm") });
    const QByteArray page = readFile(previewFolder() + QStringLiteral("index.htm"));
    // The page's picture gets a relative vok path and is copied into the preview folder's own vok.
    QVERIFY(page.contains("<img border=\"0\" alt=\"bild1\" src=\"vok/bild1.jpg\">"));
    QVERIFY(QFileInfo::exists(previewFolder() + QStringLiteral("vok/bild1.jpg")));
    // Export folder, register and lastgendate stay as they were.
    QCOMPARE(filesBelow(m_project->exportFolder()), siteBefore);
    QCOMPARE(registerRows(QStringLiteral("/")), QStringList { "1 alt/index.htm" });
    QVERIFY(!readSetting(QStringLiteral("lastgendate")).has_value());
    // The picture of the site's own export folder is no outside copy; the header's is.
    QStringList outside;
    for (const ExportProblem &p : r.problems)
        outside << QFileInfo(p.item).fileName();
    QCOMPARE(outside, QStringList { "Kopf.jpg" });
}

QTEST_GUILESS_MAIN(TestTemplateExport)
#include "tst_templateexport.moc"
