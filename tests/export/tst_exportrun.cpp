/*
 * Qt Test case that runs ExportJob against a filled fixture project and checks what ends up on
 * disk, in the register table (Dateien) and in the lastgendate setting. Before every test, init
 * builds a fresh environment, fake clock, fake prompter and project, and cleanup removes them
 * again, so each test starts from the same pages. Most tests follow one pattern. They build a
 * request from the project, change its settings, layout, folder or page rows through SQL, and run
 * it through runExport or a job held directly. Then they compare the ExportResult, the files below
 * the folders, the register rows and lastgendate. Data-driven tests repeat their cases for layout
 * indexes 0 and 1, or for every built-in layout.
 */
#include "exportfixture.h"
#include "exportjob.h"
#include "exportmessages.h"
#include "exportrules.h"
#include "fakes.h"
#include "messages.h"
#include "preview.h"
#include "testenv.h"

#include <QDirIterator>
#include <QImageReader>
#include <QtTest>

#include <sys/stat.h>

namespace {

using fixture::filesBelow;
using fixture::readFile;

// The register rows, files no longer waiting to be sent marked.
QStringList registerRows(const QString &folder) { return fixture::registerRows(folder, true); }

// Returns "none" when lastgendate is unset. Tests can then compare plain strings both before any
// run and after runs that must leave the setting alone.
QString lastgendate() { return readSetting(QStringLiteral("lastgendate")).value_or(QStringLiteral("none")); }

// Register rows expected for the support files of a whole standard-layout run, in the "<number>
// <path below the folder>" form that registerRows returns. wholeSiteMatchesGolden adds the page
// and picture rows to these.
const QStringList kSupport { "1 cookiefunctions.js", "1 gvrnav.js", "1 gvrshop.js", "2 vok/ecke-ol.jpg",
                             "2 vok/ecke-or.jpg", "2 vok/ecke-ul.jpg", "2 vok/ecke-ur.jpg", "2 vok/gvrbanner.gif" };

} // namespace

// QtTest runs each private slot between init and cleanup, and the four owned fixtures are rebuilt
// for every one of them.
class TestExportRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wholeSiteMatchesGolden();
    void onlyChangedPages();
    void changedPagesWithoutLastgendate();
    void roundCornersOff();
    void missingExportFolderWritesNothing();
    void previewTouchesNeitherFolderNorRegister();
    void cancelKeepsLastgendate();
    void refusedFileNamesAreReported();
    void refusedPageFiles_data();
    void refusedPageFiles();
    void onlyPicturesAreCopied_data();
    void onlyPicturesAreCopied();
    void pagesTooLargeOrDeepAreRefused();
    void emptyBaseUrlIsReported();
    void otherLayoutsGoToTheTemplateGenerator();
    void unusableLayoutWritesNothing();
    void noPagesSelected();
    void seitenvorschauOpensThePage();
    void previewResolvesAddressesAgainstTheSite();
    void supportPicturesOfTheRunAreNoMissingFiles();
    void settingsAreEscapedInEveryLayout_data();
    void settingsAreEscapedInEveryLayout();
    void baseUrlStaysWholeInAbsoluteAddresses_data();
    void baseUrlStaysWholeInAbsoluteAddresses();

private:
    // Runs a job built from request and returns its result. The job lives in runExport's own
    // frame, so a pointer passed out through jobOut is usable only while run is executing.
    ExportResult runExport(const ExportRequest &request, ExportJob **jobOut = nullptr);

    // Created first and destroyed last. seitenvorschauOpensThePage expects previewFolder to lie
    // below its path.
    std::unique_ptr<TestEnvironment> m_env;
    // Time source for the export. Tests advance it in milliseconds, and lastgendate is compared
    // against the times it reaches.
    std::unique_ptr<FakeClock> m_clock;
    // Records the message boxes and message numbers that reportExportResult and seitenvorschau
    // produce, so tests can count and read them.
    std::unique_ptr<FakePrompter> m_prompter;
    // Fixture project that supplies the tests with requests, settings, its root, its export folder
    // and its fotos folder.
    std::unique_ptr<fixture::Project> m_project;
};

// If any QVERIFY here fails, QtTest skips the test function and still calls cleanup. A test body
// therefore always sees an open, filled project and an open language database.
void TestExportRun::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(m_project->fill());
    QVERIFY(OpenLanguageDb());
}

// Resets in the reverse order of creation, so the project is closed before the clock, prompter and
// environment are destroyed.
void TestExportRun::cleanup()
{
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

ExportResult TestExportRun::runExport(const ExportRequest &request, ExportJob **jobOut)
{
    ExportJob job(request);
    if (jobOut)
        *jobOut = &job;
    return job.run();
}

void TestExportRun::wholeSiteMatchesGolden()
{
    const QString site = m_project->exportFolder();
    // Snapshot of the fotos folder, used later to prove that the run wrote nothing outside the
    // export folder.
    const QStringList fotosBefore = filesBelow(m_project->fotos());
    // Rows of the i-mode site and of the server listing stay; the site's old rows go.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES (?, 'index', 'htm', 1, 1), (?, 'alt', 'htm', 1, 1), "
                                         "('/', 'server', 'htm', 4, 0)"),
                          { site + QStringLiteral("imode/"), site }));
    // The job is held here rather than through runExport so that pageStarted can be connected
    // before run.
    ExportJob job(m_project->request());
    QStringList statusLines;
    // Each page adds a line of the form "index/count text"; for example, the first page gives
    // "1/11 ID:07 - 07.htm: Auktion".
    connect(&job, &ExportJob::pageStarted, this,
            [&](int index, int count, const QString &text) { statusLines << QStringLiteral("%1/%2 %3").arg(index).arg(count).arg(text); });
    const ExportResult r = job.run();

    QCOMPARE(r.outcome, ExportResult::Completed);
    QCOMPARE(r.pagesWritten, 11);
    QCOMPARE(r.pagesSelected, 11);
    // Most recently changed first; the page without a change time last.
    QCOMPARE(statusLines.first(), QStringLiteral("1/11 ID:07 - 07.htm: Auktion"));
    QCOMPARE(statusLines.last(), QStringLiteral("11/11 ID:04 - 04.htm: Neu importiert"));
    // kontakt.php is expected to be the only page written as source text. The message checked at
    // the end names it.
    QCOMPARE(r.rawPages, QStringList { "kontakt.php" });
    QVERIFY(r.missingFiles.isEmpty());
    QCOMPARE(r.startPageFile, site + QStringLiteral("index.htm"));
    QCOMPARE(r.basisUrl, QStringLiteral("www.example.org/"));
    // QVERIFY2 builds its message even when the check passes, so the ternary keeps first() off an
    // empty list.
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.isEmpty() ? QString() : r.problems.first().text()));

    // The eleven page files, matching pagesWritten and pagesSelected above. The loops below reuse
    // them for register rows and golden comparisons.
    const QStringList pages { "01.htm", "team0101.htm", "010101.htm", "01010101.htm", "02.htm", "03.htm",
                              "04.htm", "05.htm", "07.htm", "index.htm", "kontakt.php" };
    QStringList expectedFiles = pages;
    // Besides the pages, the folder must hold the support scripts, popupbild.htm, the corner and
    // banner pictures, the pictures copied into vok and the two dot-files. It must hold nothing
    // else.
    expectedFiles << ".galvora-dateien" << "cookiefunctions.js" << "gvrnav.js" << "gvrshop.js" << "picturetransfer.js" << "popupbild.htm"
                  << "vok/.galvora-kopien" << "vok/bild1.jpg" << "vok/ecke-ol.jpg" << "vok/ecke-or.jpg"
                  << "vok/ecke-ul.jpg" << "vok/ecke-ur.jpg" << "vok/gross.jpg" << "vok/gvrbanner.gif"
                  << "vok/karre.gif" << "vok/kopf.jpg" << "vok/urlaub.jpg";
    // Sorted because QCOMPARE on lists is order-sensitive.
    expectedFiles.sort();
    QCOMPARE(filesBelow(site), expectedFiles);
    // Nothing was written beside the export folder.
    QCOMPARE(filesBelow(m_project->fotos()), fotosBefore);

    // The register lists exactly the run's files, each still to be sent.
    QStringList expectedRows = kSupport;
    // Each page file gets a "1 " row. The old "alt" row inserted above must be gone, while the
    // imode row added next stays.
    for (const QString &p : pages)
        expectedRows << QStringLiteral("1 ") + p;
    expectedRows << "1 imode/index.htm" << "1 picturetransfer.js" << "1 popupbild.htm" << "2 vok/bild1.jpg" << "2 vok/gross.jpg"
                 << "2 vok/karre.gif" << "2 vok/kopf.jpg" << "2 vok/urlaub.jpg";
    expectedRows.sort();
    QCOMPARE(registerRows(site), expectedRows);
    // lastgendate holds the fake clock's current time, converted to UTC and written in ISO form.
    QCOMPARE(lastgendate(), QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toUTC().toString(Qt::ISODate));

    // Corner pictures of radius 8.
    QImageReader corner(site + QStringLiteral("vok/ecke-ol.jpg"));
    // Compare roundCornersOff, where a 4x4 picture from an earlier run is left as it was when
    // corners are off.
    QCOMPARE(corner.size(), QSize(8, 8));

    // The pages, byte for byte, against the reviewed golden files.
    const QString goldenDir = QStringLiteral(GALVORA_TEST_SOURCE_DIR "/golden/");
    // With this environment variable set, the loop rewrites every golden file from the actual
    // output instead of comparing. Such a run checks nothing and must be followed by reviewing the
    // changed files.
    const bool update = qEnvironmentVariableIsSet("GALVORA_UPDATE_GOLDEN");
    for (const QString &p : pages) {
        const QByteArray actual = readFile(site + p);
        if (update) {
            QFile g(goldenDir + p);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(actual);
            continue;
        }
        const QByteArray golden = readFile(goldenDir + p);
        QVERIFY2(!golden.isEmpty(), qPrintable(QStringLiteral("no golden file ") + p));
        // On a mismatch, both sides are split into lines and the test fails at the first line that
        // differs, printing both. value(i) gives an empty array past the end, so if one file is
        // only longer, the first extra line is reported.
        if (actual != golden) {
            const QList<QByteArray> a = actual.split('\n'), g = golden.split('\n');
            for (int i = 0; i < qMax(a.size(), g.size()); ++i)
                if (a.value(i) != g.value(i))
                    QFAIL(qPrintable(QStringLiteral("%1 line %2:\n  actual: %3\n  golden: %4")
                                         .arg(p)
                                         .arg(i + 1)
                                         .arg(QString::fromLatin1(a.value(i)), QString::fromLatin1(g.value(i)))));
        }
    }

    // The message of the pages written as source text.
    reportExportResult(r);
    // Reporting this result is expected to produce exactly one message, numbered 38. Its box text
    // ends with the name of the raw page.
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 38 });
    QVERIFY2(m_prompter->boxes.first().text.endsWith(QStringLiteral("Bilderkopie): kontakt.php")), qPrintable(m_prompter->boxes.first().text));
}

void TestExportRun::onlyChangedPages()
{
    const QString site = m_project->exportFolder();
    // A first whole run fills the register and sets lastgendate, which gives the changed-pages
    // runs below a reference time.
    QCOMPARE(runExport(m_project->request()).outcome, ExportResult::Completed);
    const QStringList whole = registerRows(site);
    // Later, one page is saved again.
    m_clock->advance(3600 * 1000);
    std::optional<PageRecord> team = readPage(QStringLiteral("0101"));
    QVERIFY(team);
    team->html = QStringLiteral("<p>Neu: wir alle.</p>");
    QCOMPARE(writePage(*team), PageWriteResult::Written);
    // Another minute passes, so this run's time is 61 minutes after the first run's time. The
    // lastgendate check below confirms that value.
    m_clock->advance(60 * 1000);

    ExportJob job(m_project->request(ExportRequest::Mode::ChangedPages));
    QStringList written;
    connect(&job, &ExportJob::pageStarted, this, [&](int, int, const QString &text) { written << text; });
    const ExportResult r = job.run();
    QCOMPARE(r.outcome, ExportResult::Completed);
    // Only the saved page and the home page are written, in that order.
    QCOMPARE(written, QStringList({ "ID:0101 - team0101.htm: Team", QString::fromUtf8("ID:00 - index.htm: Willkommen & Grüße") }));
    QVERIFY(readFile(site + QStringLiteral("team0101.htm")).contains("Neu: wir alle."));
    // The register still lists every file of the site: a run of changed pages updates the rows
    // of its files and never shrinks the register to them.
    QCOMPARE(registerRows(site), whole);
    QCOMPARE(lastgendate(), QDateTime(QDate(2024, 5, 1), QTime(13, 1)).toUTC().toString(Qt::ISODate));

    // Nothing changed since: only the home page.
    m_clock->advance(60 * 1000);
    const ExportResult again = runExport(m_project->request(ExportRequest::Mode::ChangedPages));
    QCOMPARE(again.pagesWritten, 1);
    QCOMPARE(again.writtenFiles, QStringList { site + QStringLiteral("index.htm") });
}

void TestExportRun::changedPagesWithoutLastgendate()
{
    // No export yet: every page with a change time, and the home page; the page without a
    // change time (04) is left out.
    QVERIFY(!readSetting(QStringLiteral("lastgendate")));
    const ExportResult r = runExport(m_project->request(ExportRequest::Mode::ChangedPages));
    QCOMPARE(r.outcome, ExportResult::Completed);
    // Ten pages: the eleven of the project minus page 04, which has no change time.
    QCOMPARE(r.pagesWritten, 10);
    QVERIFY(!r.writtenFiles.contains(m_project->exportFolder() + QStringLiteral("04.htm")));
    QVERIFY(r.writtenFiles.contains(m_project->exportFolder() + QStringLiteral("index.htm")));
}

void TestExportRun::roundCornersOff()
{
    const QString site = m_project->exportFolder();
    // A 4x4 corner picture left over from an earlier run, placed before the export.
    QVERIFY(fixture::writePicture(site + QStringLiteral("vok/ecke-ol.jpg"), Qt::gray, 4)); // from an earlier run
    ExportRequest request = m_project->request();
    // Turns round corners off for this run only.
    request.settings.rundeEcke = false;
    QCOMPARE(runExport(request).outcome, ExportResult::Completed);
    QVERIFY(QFileInfo::exists(site + QStringLiteral("vok/ecke-ol.jpg")));
    // The stale picture is left untouched at 4x4. The other three corners are not created, and no
    // corner file gets a register row.
    QCOMPARE(QImageReader(site + QStringLiteral("vok/ecke-ol.jpg")).size(), QSize(4, 4));
    for (const char *corner : { "ecke-ur.jpg", "ecke-or.jpg", "ecke-ul.jpg" })
        QVERIFY(!QFileInfo::exists(site + QStringLiteral("vok/") + QLatin1String(corner)));
    for (const QString &row : registerRows(site))
        QVERIFY2(!row.contains(QStringLiteral("ecke-")), qPrintable(row));
    const QByteArray page = readFile(site + QStringLiteral("index.htm"));
    // In place of the corner pictures, the home page uses plain coloured spacer cells and names no
    // corner file.
    QVERIFY(page.contains("<TD bgcolor=#0080FF>&nbsp;&nbsp;</td><TD align=left"));
    QVERIFY(page.contains("<TD bgColor=#0080FF>&nbsp;&nbsp;&nbsp;</td></TR>"));
    QVERIFY(!page.contains("ecke-"));
}

void TestExportRun::missingExportFolderWritesNothing()
{
    // A register row and a lastgendate from before. Both must survive the failed run unchanged.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES ('/old/', 'index', 'htm', 1, 1)")));
    QVERIFY(writeSetting(QStringLiteral("lastgendate"), QStringLiteral("2024-01-01T00:00:00")));
    ExportRequest request = m_project->request();
    // A folder that does not exist below the project root.
    request.exportFolder = m_project->root() + QStringLiteral("/gibtsnicht");
    const QStringList before = filesBelow(m_project->root());
    const ExportResult r = runExport(request);
    QCOMPARE(r.outcome, ExportResult::FolderMissing);
    QCOMPARE(r.pagesWritten, 0);
    // Nothing is created anywhere below the root, not even the missing folder.
    QCOMPARE(filesBelow(m_project->root()), before);
    QCOMPARE(registerRows(QStringLiteral("/")), QStringList { "1 old/index.htm" });
    QCOMPARE(lastgendate(), QStringLiteral("2024-01-01T00:00:00"));
    reportExportResult(r);
    // The report for a missing folder is exactly one message, numbered 37.
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 37 });
}

void TestExportRun::previewTouchesNeitherFolderNorRegister()
{
    // A separate preview folder, created here because the export folder is replaced with it below.
    const QString preview = m_project->root() + QStringLiteral("/vorschau/");
    QDir().mkpath(preview);
    QVERIFY(writeSetting(QStringLiteral("lastgendate"), QStringLiteral("2024-01-01T00:00:00")));
    const QStringList siteBefore = filesBelow(m_project->exportFolder());
    ExportRequest request = m_project->request(ExportRequest::Mode::SinglePage);
    request.pageId = QStringLiteral("0101");
    request.exportFolder = preview;
    const ExportResult r = runExport(request);
    QCOMPARE(r.outcome, ExportResult::Completed);
    // Only the one page file counts as written, and the site's export folder stays as it was.
    QCOMPARE(r.writtenFiles, QStringList { preview + QStringLiteral("team0101.htm") });
    QCOMPARE(filesBelow(m_project->exportFolder()), siteBefore);
    // registerRows("/") lists the rows of every path, so an empty list means the preview added no
    // row at all.
    QVERIFY(registerRows(QStringLiteral("/")).isEmpty());
    QCOMPARE(lastgendate(), QStringLiteral("2024-01-01T00:00:00"));
    // The pictures the page uses are still copied into the preview folder's vok.
    QVERIFY(QFileInfo::exists(preview + QStringLiteral("vok/kopf.jpg")));
    // The home values come from the home page in a preview too; no base prefix on a type-4 page.
    const QByteArray page = readFile(preview + QStringLiteral("team0101.htm"));
    QVERIFY(page.contains("<A href='index.htm'>"));
    // The same preview request, now for the auction page 07.
    request.pageId = QStringLiteral("07");
    runExport(request);
    const QByteArray auction = readFile(preview + QStringLiteral("07.htm"));
    QVERIFY(auction.contains("src=\"vok/bild1.jpg\""));
    QVERIFY(!auction.contains("http://www.example.org/"));
}

void TestExportRun::cancelKeepsLastgendate()
{
    ExportJob job(m_project->request());
    int pages = 0;
    // The yield hook runs during the run. Cancelling on its third call leaves two pages written,
    // as checked below.
    job.setYield([&] {
        if (++pages == 3)
            job.cancel();
    });
    const ExportResult r = job.run();
    QCOMPARE(r.outcome, ExportResult::Cancelled);
    QCOMPARE(r.pagesWritten, 2);
    // A cancelled run never sets lastgendate.
    QCOMPARE(lastgendate(), QStringLiteral("none"));
    // The files that were written are registered.
    QVERIFY(registerRows(m_project->exportFolder()).contains(QStringLiteral("1 07.htm")));
    QVERIFY(r.statusText().startsWith(QStringLiteral("Abgebrochen")));
}

void TestExportRun::refusedFileNamesAreReported()
{
    // Page 0101 gets a name that leaves the folder and contains a star. Page 03 gets page 02's
    // file name.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = '../raus*.htm' WHERE id = '0101'")));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = '02.htm' WHERE id = '03'")));
    const ExportResult r = runExport(m_project->request());
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    // Nine pages: eleven minus the two refused ones.
    QCOMPARE(r.pagesWritten, 9);
    QCOMPARE(r.failureCount(), 2);
    // Nothing was written one level up, in the project root.
    QVERIFY(!QFileInfo::exists(m_project->root() + QStringLiteral("/raus0101.htm")));
    // Page 02 owns 02.htm (files are claimed in ID order); 03 was refused, not silently
    // written over it.
    QVERIFY(readFile(m_project->exportFolder() + QStringLiteral("02.htm")).contains("Galerie"));
    // A run with failures leaves lastgendate unset.
    QCOMPARE(lastgendate(), QStringLiteral("none"));
    QVERIFY(!r.succeeded());
    reportExportResult(r);
    QVERIFY(m_prompter->boxes.size() >= 1);
    // The report names the page by its heading. It shows the stored name "../raus*.htm" with the
    // page ID 0101 in place of the star.
    QVERIFY(m_prompter->boxes.first().text.contains(QStringLiteral("Seite „Team“ (../raus0101.htm)")));
}

// The two writers of a site: the standard layout and a template layout.
static void addLayoutColumns()
{
    // One int column: 0 for the standard layout, 1 for the template layout chosen by chooseLayout.
    QTest::addColumn<int>("layout");
}

// Layout 0 leaves the request as the project built it. Layout 1 sets both layoutEntry and the
// grundlayout setting to the template's entry name, so the two agree. Any other value changes only
// the index.
static void chooseLayout(ExportRequest &request, int layout)
{
    request.layoutIndex = layout;
    if (layout == 1) {
        request.layoutEntry = QStringLiteral("Navigation in Laschen oben");
        request.settings.grundlayout = request.layoutEntry;
    }
}

void TestExportRun::refusedPageFiles_data()
{
    addLayoutColumns();
    QTest::addColumn<QString>("pageCase");
    QTest::addColumn<QString>("item");
    // Five fixed cases, plus one "reserved <name>" case for each name returned by
    // reservedPageNames.
    QStringList cases { "project file", "link to the project file", "null id", "empty id", "two pages one file" };
    for (const QString &name : reservedPageNames())
        cases << QStringLiteral("reserved ") + name;
    // The files page 03 ("Versteckt") would write.
    const QHash<QString, QString> files { { "project file", "projekt.db" },
                                          { "link to the project file", "verweis.htm" },
                                          { "two pages one file", "02.htm" } };
    for (int layout : { 0, 1 }) {
        for (const QString &c : cases) {
            // Pages claim their files in ID order in every layout: the second one to claim a
            // file is refused, named by its heading and that file; a page without an ID by
            // that.
            const QString file = files.value(c, c.mid(QStringLiteral("reserved ").size()));
            // "null id" and "empty id" end in "id" and expect the ID-less wording. Every other
            // case expects page 03's heading and its file.
            const QString item = c.endsWith(QLatin1String("id")) ? QStringLiteral("Seite (ohne ID)")
                                                                  : QStringLiteral("Seite „Versteckt“ (%1)").arg(file);
            // Rows are named like "null id, layout 1", and each carries the layout, the case and
            // the expected failed item.
            QTest::addRow("%s, layout %d", qPrintable(c), layout) << layout << c << item;
        }
    }
}

// A page that would write over the project, a support file of the export or another page's
// file, and a page without a proper ID: each is a failure of that page, the other pages are
// written, the project stays intact and lastgendate does not move.
void TestExportRun::refusedPageFiles()
{
    QFETCH(int, layout);
    QFETCH(QString, pageCase);
    QFETCH(QString, item);
    ExportRequest request = m_project->request();
    chooseLayout(request, layout);
    // Page count of the project: 11, or 12 once an ID-less page is added.
    int pages = 11;
    const QString projectFile = m_project->root() + QStringLiteral("/projekt.db");
    // Page 03 is given the database file's own name inside the project folder, which is used as
    // the export folder here.
    if (pageCase == QLatin1String("project file")) {
        // The export folder is the project's own folder.
        request.exportFolder = m_project->root() + QStringLiteral("/");
        request.settings.exportpfad = request.exportFolder;
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'projekt.db' WHERE id = '03'")));
    } else if (pageCase == QLatin1String("link to the project file")) {
        // A link in the export folder that points at the project.
        const QString folder = request.exportFolder.isEmpty() ? request.settings.exportpfad : request.exportFolder;
        // A symbolic link inside the export folder to the project database, with page 03 named
        // after the link.
        QVERIFY(QFile::link(projectFile, folder + QStringLiteral("verweis.htm")));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'verweis.htm' WHERE id = '03'")));
    } else if (pageCase.endsWith(QLatin1String("id"))) {
        // A null QVariant stores SQL NULL, and an empty QString stores an empty string. These are
        // the two cases for a page with no proper ID.
        const QVariant id = pageCase.startsWith(QLatin1String("null")) ? QVariant() : QVariant(QString());
        // The page is added under the heading "Ohne ID" first. The next statement then finds it by
        // that heading to set its ID.
        QVERIFY(fixture::addPage({ QString(), QStringLiteral("Ohne ID"), QStringLiteral("<p>x</p>"), 1, QVariant(),
                                   QVariant(), QDateTime(QDate(2024, 4, 2), QTime(9, 0)) }));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = ? WHERE \"Überschrift\" = 'Ohne ID'"), { id }));
        pages = 12;
    } else if (pageCase == QLatin1String("two pages one file")) {
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = '02.htm' WHERE id = '03'")));
    } else {
        // Page 03 takes the reserved name as its file name.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '03'"),
                              { pageCase.mid(QStringLiteral("reserved ").size()) }));
    }
    // The program folder's gvrnav.js. The copy in the export folder must equal it afterwards, so a
    // page cannot have replaced the support file.
    const QByteArray navBefore = readFile(AppPaths::programFolder() + QStringLiteral("/gvrnav.js"));

    const ExportResult r = runExport(request);
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    // Exactly one failure, and it names the expected item. Every other page is still written.
    QCOMPARE(r.failureCount(), 1);
    QStringList failed;
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Failure)
            failed << p.item;
    QCOMPARE(failed, QStringList { item });
    QCOMPARE(r.pagesWritten, pages - 1);
    QCOMPARE(lastgendate(), QStringLiteral("none"));

    // The project is intact and still the open database.
    QVERIFY(readFile(projectFile).startsWith("SQLite format 3"));
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Seite")) && q.next());
    QCOMPARE(q.value(0).toInt(), pages);
    // Neither a hidden ".htm" nor a register row without a name; support files are the export's own.
    const QString folder = request.exportFolder.isEmpty() ? request.settings.exportpfad : request.exportFolder;
    // A page with an empty name would produce a bare ".htm" file and a register row with no name.
    // Neither may exist.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".htm")));
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Dateien WHERE dateiname IS NULL OR dateiname = ''")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(readFile(folder + QStringLiteral("gvrnav.js")), navBefore);
    // The support folder vok is still a directory.
    QVERIFY(QFileInfo(folder + QStringLiteral("vok")).isDir());
    if (pageCase == QLatin1String("two pages one file"))
        QVERIFY(readFile(folder + QStringLiteral("02.htm")).contains("Galerie"));
}

void TestExportRun::onlyPicturesAreCopied_data()
{
    addLayoutColumns();
    QTest::addColumn<QString>("reference"); // "%1" stands for the project folder
    QTest::addColumn<QString>("marker");    // names the source in the report
    for (int layout : { 0, 1 }) {
        QTest::addRow("text file by file address, layout %d", layout)
            << layout << QStringLiteral("<img src=\"file://%1/geheim.txt\">") << QStringLiteral("geheim.txt");
        QTest::addRow("link to a text file named jpg, layout %d", layout)
            << layout << QStringLiteral("<a href=\"file://%1/notiz.jpg\">n</a>") << QStringLiteral("notiz.jpg");
        QTest::addRow("symlink x.jpg to a text file, layout %d", layout)
            << layout << QStringLiteral("<img src=\"file://%1/Fotos/x.jpg\">") << QStringLiteral("x.jpg");
        QTest::addRow("fifo named jpg, layout %d", layout)
            << layout << QStringLiteral("<img src=\"file://%1/Fotos/fifo.jpg\">") << QStringLiteral("fifo.jpg");
        QTest::addRow("relative address out of the folder, layout %d", layout)
            << layout << QStringLiteral("<img src=\"../outside.jpg\">") << QStringLiteral("outside.jpg");
        QTest::addRow("root-relative system file, layout %d", layout)
            << layout << QStringLiteral("<img src=\"/etc/hostname\">") << QStringLiteral("hostname");
    }
}

// Whatever a page refers to, "vok" receives only pictures, and each source that is not copied
// is reported once.
void TestExportRun::onlyPicturesAreCopied()
{
    QFETCH(int, layout);
    QFETCH(QString, reference);
    QFETCH(QString, marker);
    const QString root = m_project->root();
    // Writes a short non-picture text file. It returns false if the file cannot be opened or
    // nothing is written.
    auto text = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("root:x:0:0\n") > 0;
    };
    QVERIFY(text(root + QStringLiteral("/geheim.txt")));
    QVERIFY(text(root + QStringLiteral("/notiz.jpg")));
    // x.jpg in the fotos folder is a link to the text file.
    QVERIFY(QFile::link(root + QStringLiteral("/geheim.txt"), m_project->fotos() + QStringLiteral("x.jpg")));
    // A FIFO with a picture name. mkfifo returns 0 when it is created.
    QCOMPARE(::mkfifo(QFile::encodeName(m_project->fotos() + QStringLiteral("fifo.jpg")).constData(), 0600), 0);
    // A real picture, but outside the folder the relative address is resolved against.
    QVERIFY(fixture::writePicture(root + QStringLiteral("/outside.jpg"), Qt::red));
    // The %1 in the reference becomes the project root, and the result is wrapped in a paragraph.
    const QString html = QStringLiteral("<p>") + reference.arg(root) + QStringLiteral("</p>");
    // The reference on two pages: still one report line.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || ? WHERE id IN ('01', '0101')"), { html }));

    ExportRequest request = m_project->request();
    chooseLayout(request, layout);
    const ExportResult r = runExport(request);
    // Refused references do not make the run fail; the outcome must still be Completed.
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));

    const QString vok = m_project->exportFolder() + QStringLiteral("vok/");
    // Every file in vok except the .galvora-kopien list must be readable as a picture. The format
    // is decided from the content, not the extension.
    for (const QString &name : filesBelow(vok)) {
        if (name == QLatin1String(".galvora-kopien"))
            continue;
        QImageReader reader(vok + name);
        reader.setDecideFormatFromContent(true);
        QVERIFY2(reader.canRead(), qPrintable(name));
    }
    QVERIFY(!QFileInfo::exists(vok + marker));
    int lines = 0;
    int dropped = 0;
    for (const ExportProblem &p : r.problems) {
        // section(u'"', 1, 1) takes the text between the first two quotes, which is the address
        // itself. Problems whose message equals the drop message for that address are counted on
        // their own.
        if (p.message == localAddressDropped(reference.arg(root).section(u'"', 1, 1))) {
            ++dropped; // the file address taken out of each page, reported with the page
            continue;
        }
        // Any other problem that mentions the marker in its item or message counts as a report
        // line, and so does each matching missing file.
        lines += (p.item + p.message).contains(marker) ? 1 : 0;
    }
    for (const QString &m : r.missingFiles)
        lines += m.contains(marker) ? 1 : 0;
    QCOMPARE(lines, 1);
    // file: addresses are dropped once per page, and the reference sits on two pages, so two drops
    // are expected. Other references have none.
    QCOMPARE(dropped, reference.contains(QLatin1String("file:")) ? 2 : 0);
}

// A page longer than the bound, or nested too deeply for the parser, is that page's failure;
// the run goes on.
void TestExportRun::pagesTooLargeOrDeepAreRefused()
{
    // Page 03 gets 200000 nested opening div tags, and page 0101 gets one character more than
    // PageLimits::maxPageChars.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '03'"),
                          { QStringLiteral("<div>").repeated(200000) }));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '0101'"),
                          { QString(PageLimits::maxPageChars + 1, u'x') }));
    const ExportResult r = runExport(m_project->request());
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QStringList failed;
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Failure)
            failed << p.item;
    // Sorted so the comparison does not depend on the order in which failures are reported.
    failed.sort();
    QCOMPARE(failed, QStringList({ "Seite „Team“ (team0101.htm)", "Seite „Versteckt“ (03.htm)" }));
    QCOMPARE(r.pagesWritten, 9);
    QVERIFY(!QFileInfo::exists(m_project->exportFolder() + QStringLiteral("03.htm")));

    // The template layouts parse a page for its place in the layout and keep the same bounds.
    ExportRequest request = m_project->request();
    // The same two pages must be refused under the template layout, with nine pages still written.
    chooseLayout(request, 1);
    const ExportResult t = runExport(request);
    QStringList refused;
    for (const ExportProblem &p : t.problems)
        if (p.severity == ExportProblem::Failure)
            refused << p.item;
    refused.sort();
    QCOMPARE(refused, failed);
    QCOMPARE(t.pagesWritten, 9);
}

void TestExportRun::emptyBaseUrlIsReported()
{
    ExportRequest request = m_project->request();
    // The base URL is cleared for this run only.
    request.settings.basisUrl.clear();
    const ExportResult r = runExport(request);
    QCOMPARE(r.outcome, ExportResult::Completed);
    QCOMPARE(r.problems.size(), 2); // type-2/4 pages and the print-order link
    for (const ExportProblem &p : r.problems)
        QCOMPARE(p.severity, ExportProblem::Warning);
    // The note names the page types as the page settings do.
    QVERIFY2(r.problems.first().message.startsWith(
                 QStringLiteral("Seiten vom Typ „externe Seite“ und „Ebay“ brauchen die Basis-URL")),
             qPrintable(r.problems.first().message));
    const QByteArray auction = readFile(m_project->exportFolder() + QStringLiteral("07.htm"));
    // No address is built from the empty base URL, and the auction page's picture stays a relative
    // vok address.
    QVERIFY(!auction.contains("http:///"));
    QVERIFY(auction.contains("src=\"vok/bild1.jpg\""));
    QCOMPARE(r.basisUrl, QString());
}

void TestExportRun::otherLayoutsGoToTheTemplateGenerator()
{
    ExportRequest request = m_project->request();
    request.layoutIndex = 1; // "Navigation in Laschen oben"
    request.layoutEntry = QStringLiteral("Navigation in Laschen oben");
    // blaettern is set to 0 for this run.
    request.settings.blaettern = 0;
    ExportJob job(request);
    int pages = 0;
    // Qt accepts a lambda taking none of the signal's arguments. This one only counts the pages
    // started.
    connect(&job, &ExportJob::pageStarted, this, [&] { ++pages; });
    const ExportResult r = job.run();
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    QCOMPARE(r.pagesWritten, 11);
    QCOMPARE(pages, 11);
    const QString site = m_project->exportFolder();
    // The template layout writes its own stylesheet and registers it like a page.
    QVERIFY(QFileInfo::exists(site + QStringLiteral("gvrstyle.css")));
    QVERIFY(QFileInfo::exists(site + QStringLiteral("index.htm")));
    const QStringList rows = registerRows(site);
    QVERIFY(rows.contains(QStringLiteral("1 gvrstyle.css")));
    QVERIFY(rows.contains(QStringLiteral("1 index.htm")));
    QCOMPARE(lastgendate(), QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toUTC().toString(Qt::ISODate));
    // No corner pictures: they belong to the standard layout.
    QVERIFY(!QFileInfo::exists(site + QStringLiteral("vok/ecke-ol.jpg")));
}

void TestExportRun::unusableLayoutWritesNothing()
{
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES ('/old/', 'index', 'htm', 1, 1)")));
    // Two unusable layouts: index 5 with an entry naming gibtsnicht.xml, and index -1 with an
    // unknown entry. For each, nothing is written, the register keeps only the old row, and
    // lastgendate stays unset.
    for (const auto &[index, entry] : { std::pair { 5, QStringLiteral("Weg (gibtsnicht.xml)") },
                                        std::pair { -1, QStringLiteral("unbekannt") } }) {
        ExportRequest request = m_project->request();
        request.layoutIndex = index;
        request.layoutEntry = entry;
        const QStringList before = filesBelow(m_project->root());
        const ExportResult r = runExport(request);
        QCOMPARE(r.outcome, ExportResult::LayoutUnavailable);
        QCOMPARE(filesBelow(m_project->root()), before);
        QCOMPARE(lastgendate(), QStringLiteral("none"));
        QCOMPARE(registerRows(QStringLiteral("/")), QStringList { "1 old/index.htm" });
    }
    // baseLayoutIndex maps the exact name to 0 and an empty name to 0 as well. "einfache Tabelle"
    // gives 3, and a name that differs only in case gives -1, so the match is case-sensitive.
    QCOMPARE(baseLayoutIndex(QStringLiteral("Navigation linke Seite")), 0);
    QCOMPARE(baseLayoutIndex(QString()), 0);
    QCOMPARE(baseLayoutIndex(QStringLiteral("einfache Tabelle")), 3);
    QCOMPARE(baseLayoutIndex(QStringLiteral("navigation linke seite")), -1);
}

void TestExportRun::noPagesSelected()
{
    ExportRequest request = m_project->request(ExportRequest::Mode::SinglePage);
    // SinglePage mode with an empty page ID selects no page.
    request.pageId = QString();
    request.exportFolder = m_project->root() + QStringLiteral("/");
    const ExportResult r = runExport(request);
    // Selecting nothing is not an error: the outcome is still Completed, with a status of zero
    // pages.
    QVERIFY(r.noPagesSelected);
    QCOMPARE(r.outcome, ExportResult::Completed);
    QCOMPARE(r.statusText(), QStringLiteral("Fertig! Es wurden 0 Seiten generiert."));
    reportExportResult(r);
    // The report is a single box saying that no pages were found, and nothing else.
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().text, QStringLiteral("Es wurden keine Seiten zum Generieren gefunden."));
}

void TestExportRun::seitenvorschauOpensThePage()
{
    // FakeShell records each path it is asked to open.
    FakeShell shell;
    // The header is taken from the stored KopfHTML setting and shows up in the preview page.
    QVERIFY(writeSetting(QStringLiteral("KopfHTML"), QStringLiteral("<b>Gespeicherter Kopf</b>")));
    const QStringList siteBefore = filesBelow(m_project->exportFolder());
    // The status-line text selects page 02, as the opened file 02.htm shows.
    const ExportResult r = seitenvorschau(m_project->settings(), QStringLiteral("ID:@02"));
    QCOMPARE(r.outcome, ExportResult::Completed);
    // The preview folder lies below the test environment's path, apart from the export folder.
    QVERIFY(previewFolder().startsWith(m_env->path()));
    QCOMPARE(shell.opened, QStringList { previewFolder() + QStringLiteral("02.htm") });
    QVERIFY(readFile(previewFolder() + QStringLiteral("02.htm")).contains("<b>Gespeicherter Kopf</b>"));
    QCOMPARE(filesBelow(m_project->exportFolder()), siteBefore);
    QVERIFY(registerRows(QStringLiteral("/")).isEmpty());
    QCOMPARE(lastgendate(), QStringLiteral("none"));
    QVERIFY(m_prompter->boxes.isEmpty());

    // An empty status panel: no page, the box, nothing opened.
    const ExportResult none = seitenvorschau(m_project->settings(), QString());
    QVERIFY(none.noPagesSelected);
    QCOMPARE(shell.opened.size(), 1);
    QCOMPARE(m_prompter->boxes.size(), 1);
}

void TestExportRun::previewResolvesAddressesAgainstTheSite()
{
    // The page's own relative addresses mean files of the site's export folder, in a preview
    // too: its pictures are copied from there into the preview folder.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '01'"),
                          { QStringLiteral("<p><img src=\"vok/bild1.jpg\"><a href=\"vok/bild1.jpg\">gross</a></p>") }));
    const QStringList siteBefore = filesBelow(m_project->exportFolder());
    const ExportResult r = seitenvorschau(m_project->settings(), QStringLiteral("ID:@01"));
    QCOMPARE(r.outcome, ExportResult::Completed);
    QVERIFY2(r.missingFiles.isEmpty(), qPrintable(r.missingFiles.join(QLatin1Char(' '))));
    // The picture is copied byte for byte from the site's vok into the preview's vok, and the
    // page's addresses are left as written.
    QCOMPARE(readFile(previewFolder() + QStringLiteral("vok/bild1.jpg")),
             readFile(m_project->exportFolder() + QStringLiteral("vok/bild1.jpg")));
    QVERIFY(readFile(previewFolder() + QStringLiteral("01.htm"))
                .contains("<p><img src=\"vok/bild1.jpg\"><a href=\"vok/bild1.jpg\">gross</a></p>"));
    QCOMPARE(filesBelow(m_project->exportFolder()), siteBefore);
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestExportRun::supportPicturesOfTheRunAreNoMissingFiles()
{
    // The header shows the banner that the same run copies into an empty vok.
    const QString folder = m_project->exportFolder();
    // vok is removed entirely, so the banner exists only once this run has copied it.
    QVERIFY(QDir(folder + QStringLiteral("vok")).removeRecursively());
    ExportRequest request = m_project->request();
    // The header refers to the banner by its relative address.
    request.headerHtml = QStringLiteral("<img src=\"vok/gvrbanner.gif\">");
    const ExportResult r = runExport(request);
    // The banner is not listed as missing, although it did not exist when the run began.
    QVERIFY2(!r.missingFiles.contains(folder + QStringLiteral("vok/gvrbanner.gif")), qPrintable(r.missingFiles.join(' ')));
    QVERIFY(readFile(folder + QStringLiteral("index.htm")).contains("src=\"vok/gvrbanner.gif\""));
    QVERIFY(QFileInfo(folder + QStringLiteral("vok/gvrbanner.gif")).isFile());
}

void TestExportRun::settingsAreEscapedInEveryLayout_data()
{
    QTest::addColumn<int>("layout");
    const QStringList layouts = builtInLayouts();
    // One row per built-in layout. Each row is named after the layout and carries its index.
    for (int i = 0; i < layouts.size(); ++i)
        QTest::newRow(qPrintable(layouts.at(i))) << i;
}

// Settings with quotes, ampersands and angle brackets reach every page whole, in every place
// they are written, and add neither attributes nor elements nor style rules.
void TestExportRun::settingsAreEscapedInEveryLayout()
{
    QFETCH(int, layout);
    ExportRequest request = m_project->request();
    // everydaySettings returns settings holding quotes, ampersands and angle brackets, built from
    // the request's settings.
    SiteSettings typed = fixture::everydaySettings(request.settings);
    typed.grundlayout = builtInLayouts().at(layout);
    // Through the store first: the values come back as they were typed.
    const SiteSettingsSave saved = saveSiteSettings(dbProjekt(), typed);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    request.settings = SiteSettings::initial();
    QVERIFY(loadSiteSettings(dbProjekt(), request.settings).ok);
    QCOMPARE(request.settings, typed);
    request.layoutIndex = layout;
    request.layoutEntry = typed.grundlayout;
    const ExportResult r = runExport(request);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    for (const QString &name : { QStringLiteral("index.htm"), QStringLiteral("01.htm"), QStringLiteral("0101.htm") }) {
        QString file = m_project->exportFolder() + name;
        if (!QFileInfo::exists(file)) // the template layouts name the pages by their headings
            continue;
        // The page is decoded, then checked against the settings that were used. The two flags
        // given to escapingProblems are derived from the layout index.
        const QString page = decodePage(readFile(file));
        const QStringList problems = fixture::escapingProblems(page, request.settings, layout <= 1, layout == 0);
        QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    }
}

// The pictures of an auction page (its content's and the round corners) are addressed under
// the base URL; a base URL with quotes, ampersands and angle brackets reaches them whole.
void TestExportRun::baseUrlStaysWholeInAbsoluteAddresses_data() { settingsAreEscapedInEveryLayout_data(); }

void TestExportRun::baseUrlStaysWholeInAbsoluteAddresses()
{
    QFETCH(int, layout);
    ExportRequest request = m_project->request();
    // A base URL containing characters that need escaping, used with each built-in layout.
    request.settings.basisUrl = fixture::kOddBaseUrl;
    request.settings.grundlayout = builtInLayouts().at(layout);
    request.layoutIndex = layout;
    request.layoutEntry = request.settings.grundlayout;
    const ExportResult r = runExport(request);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    // 07.htm is the auction page, whose absolute picture addresses carry the base URL.
    const QString page = decodePage(readFile(m_project->exportFolder() + QStringLiteral("07.htm")));
    const QStringList problems = fixture::absoluteAddressProblems(page);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// Generates main with a core application and no GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestExportRun)
#include "tst_exportrun.moc"
