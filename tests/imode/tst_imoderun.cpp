/*
 * Runs the imode export job end to end against a fixture project and checks what it leaves in the
 * export folder's imode/ and imode/vok/ subfolders: page files, reduced or copied pictures,
 * register rows and reported problems. Before each slot, init() creates a fresh environment, fake
 * clock, fake prompter and filled project. cleanup() first clears the static FileBatch write hook
 * and the FolderLock override, then destroys those objects. Most slots change the Seite table or
 * the settings, call run(), and read the written pages back as Windows-1252 text. Other slots
 * drive ImodePictures or flattenForImode directly, or hook the batch's writes, the folder lock or
 * the job's yield callback to break a run part-way.
 */
#include "exportfixture.h"
#include "exportrules.h"
#include "damagedproject.h"
#include "filebatch.h"
#include "folderlock.h"
#include "fakes.h"
#include "gifwriter.h"
#include "htmldocument.h"
#include "imodejob.h"
#include "imodelogo.h"
#include "imodepictures.h"
#include "sha256.h"
#include "testenv.h"
#include "imaging.h"
#include "testpictures.h"
#include "windows1252.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <sys/stat.h>

namespace {

using fixture::failureLines;
using fixture::filesBelow;
using fixture::readFile;
using fixture::snapshot;

using fixture::registerRows;

// Decodes as Windows-1252, the charset every page declares (charsetDeclared checks the header).
// Decoding as UTF-8 would garble umlauts such as the one in "zurück" that pagingLinks matches.
QString pageText(const QString &path) { return fromWindows1252(readFile(path)); }

// The two paging targets of a written page.
std::pair<QString, QString> pagingLinks(const QString &text)
{
    // Static, so the pattern is compiled once for all data rows. It captures the href of the "[1]
    // … zurück" link and of the "[3]" link that follows it. The label of the second link is not
    // matched, so any text there is accepted.
    static const QRegularExpression re(
        QStringLiteral("\\[1\\] <a href='([^']*)' accesskey='1'>zurück</a><br>\\[3\\] <a href='([^']*)' accesskey='3'>"));
    // When a page lacks the paging block the match fails and both captures are empty strings, so
    // the comparison in the caller fails instead of the test crashing.
    const QRegularExpressionMatch m = re.match(text);
    return { m.captured(1), m.captured(2) };
}

// Creates the parent folder first because QImage::save does not create folders. Fills the picture
// with one colour and saves it at quality 90. Returns the save result so callers can wrap the call
// in QVERIFY.
bool writeJpeg(const QString &path, int w, int h, const QColor &colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, "JPEG", 90);
}

} // namespace

// Each private slot is one scenario. The helpers below keep the scenarios short: settings() gives
// the baseline settings, run() runs one export, and pages() swaps the project's page rows.
class TestImodeRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixtureSiteMatchesGolden();
    void flattening_data();
    void flattening();
    void paging_data();
    void paging();
    void pictures_data();
    void pictures();
    void picturesTwoSourcesOneName();
    void iconHoldingALargePictureIsReduced_data();
    void iconHoldingALargePictureIsReduced();
    void picturesNewerSourceAndSecondRun();
    void picturesOfAKilledRunAreTakenOver();
    void unreadablePictureListedOnce();
    void damagedPictureMadeAndNamed();
    void headModes_data();
    void headModes();
    void headGifMissingReportedOnce();
    void typeTwoWithoutBaseUrl();
    void missingExportFolder();
    void failingPageDoesNotStopTheRun();
    void homeFileName();
    void leftoversOfKilledRunsRemoved_data();
    void leftoversOfKilledRunsRemoved();
    void refusedPages_data();
    void refusedPages();
    void charsetDeclared();
    void settingsAreEscaped();
    void baseUrlStaysWholeInAbsoluteAddresses();
    void failedWriteReplacesNothing_data();
    void failedWriteReplacesNothing();
    void foreignFiles_data();
    void foreignFiles();
    void foreignLogoStays_data();
    void foreignLogoStays();
    void noLocalAddresses_data();
    void noLocalAddresses();
    void noLocalAddressInAnyForm_data();
    void noLocalAddressInAnyForm();
    void plaintextEndsWithThePage();
    void bodyColoursAndEscapesReadAsWritten();
    void refusedPagesLeftOutOfMenus_data();
    void refusedPagesLeftOutOfMenus();
    void secondRunIsRefused();
    void runWithoutALockOnlyWhenTheUserSaysSo_data();
    void runWithoutALockOnlyWhenTheUserSaysSo();
    void damagedProjectIsRefused_data();
    void damagedProjectIsRefused();
    void linksNeverLeadAWriteOutside_data();
    void linksNeverLeadAWriteOutside();
    void namedPipeAtLeftoverNameBlocksNoRun();

private:
    // Builds a new ImodeExportJob for every call, so nothing carries over from an earlier run in
    // the same slot except what is on disk and in the project database.
    ExportResult run(const SiteSettings &settings);
    // Starts from the fixture's settings and sets head type 1 (text) with a text that has
    // surrounding spaces and angle brackets. headModes expects that text on every page trimmed and
    // escaped to "Meine &lt;Seite&gt;".
    SiteSettings settings() const;
    // Replaces the fixture's pages.
    void pages(const QList<fixture::PageRow> &rows);

    // Created in init() and destroyed in cleanup() in the reverse order; m_env also gives the
    // folder outside the site used by linksNeverLeadAWriteOutside.
    std::unique_ptr<TestEnvironment> m_env;
    // Moved on by namedPipeAtLeftoverNameBlocksNoRun.
    std::unique_ptr<FakeClock> m_clock;
    // Records the message boxes shown and returns queued answers;
    // runWithoutALockOnlyWhenTheUserSaysSo fills it.
    std::unique_ptr<FakePrompter> m_prompter;
    // The open fixture project. Its root, export folder and photo folder give every path the tests
    // build.
    std::unique_ptr<fixture::Project> m_project;
};

// A QVERIFY failure here skips the slot. Every slot relies on the filled fixture, whose default
// run writes eleven pages, as several slots assert.
void TestImodeRun::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(m_project->fill());
}

void TestImodeRun::cleanup()
{
    // The static hooks are reset first. A slot that stops at a failing QVERIFY never reaches its
    // own reset, and a hook left set would break every later slot.
    FileBatch::setWriteFault({});
    FolderLock::setUnavailableForTests(false);
    // Objects are released in the reverse of their creation order in init().
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

SiteSettings TestImodeRun::settings() const
{
    SiteSettings s = m_project->settings();
    // Head type 1 puts the trimmed, escaped text at the top of every page (see headModes_data);
    // slots that need the logo set type 0 themselves.
    s.imodeKopfTyp = 1;
    s.imodeKopfText = QStringLiteral("  Meine <Seite>  ");
    return s;
}

// The result is returned by value, so callers compare outcome, problems and counters after the job
// object is gone.
ExportResult TestImodeRun::run(const SiteSettings &s)
{
    ImodeRequest request;
    request.settings = s;
    ImodeExportJob job(request);
    return job.run();
}

// Deletes every row of Seite, then adds the given rows in order. A failing QVERIFY here returns
// only from this helper; the calling slot goes on, but the failure is already recorded.
void TestImodeRun::pages(const QList<fixture::PageRow> &rows)
{
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite")));
    for (const fixture::PageRow &r : rows)
        QVERIFY(fixture::addPage(r));
}

// The fullest check: one default run, compared file by file against the stored golden pages, with
// the register and the status signal checked as well.
void TestImodeRun::fixtureSiteMatchesGolden()
{
    const QString site = m_project->exportFolder();
    const QString imode = site + QStringLiteral("imode/");
    // The site's rows and the server listing stay; the i-mode rows of an earlier run go.
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES (?, 'alt', 'htm', 1, 1), (?, 'index', 'htm', 1, 1), "
                                         "('/', 'server', 'htm', 4, 0)"),
                          { imode, site }));
    // The job is built here rather than through run() so the pageStarted signal can be connected
    // before the run starts.
    ImodeRequest request;
    request.settings = settings();
    ImodeExportJob job(request);
    // Collects "index/total text" lines. The first is "1/11 ID:00 - index.htm: …" and the last
    // "11/11 ID:07 - 07.htm: Auktion", so pages are reported in ID order, with the home page
    // first.
    QStringList status;
    connect(&job, &ImodeExportJob::pageStarted, this,
            [&](int i, int n, const QString &text) { status << QStringLiteral("%1/%2 %3").arg(i).arg(n).arg(text); });
    const ExportResult r = job.run();

    QCOMPARE(r.outcome, ExportResult::Completed);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.isEmpty() ? QString() : r.problems.first().text()));
    QCOMPARE(r.pagesWritten, 11);
    QCOMPARE(status.first(), QStringLiteral("1/11 ID:00 - index.htm: Willkommen & Grüße"));
    QCOMPARE(status.last(), QStringLiteral("11/11 ID:07 - 07.htm: Auktion"));
    // kontakt.php is the one page the run reports among rawPages; noLocalAddressInAnyForm calls
    // such a page a source text page.
    QCOMPARE(r.rawPages, QStringList { "kontakt.php" });
    // The start page is the home page's file inside imode/, given as a full path.
    QCOMPARE(r.startPageFile, imode + QStringLiteral("index.htm"));
    QCOMPARE(r.basisUrl, QStringLiteral("www.example.org/"));

    // team0101.htm is a page with a file name of its own; every other page is named after its ID,
    // and the home page is index.htm.
    const QStringList pageFiles { "01.htm", "team0101.htm", "010101.htm", "01010101.htm", "02.htm", "03.htm",
                                  "04.htm", "05.htm", "07.htm", "index.htm", "kontakt.php" };
    QStringList expected;
    for (const QString &p : pageFiles)
        expected << QStringLiteral("imode/") + p;
    // Besides the eleven pages, imode/ holds two dot-files that record the run's files and three
    // pictures in vok.
    expected << "imode/.galvora-dateien" << "imode/vok/.galvora-kopien" << "imode/vok/bild1.jpg"
             << "imode/vok/karre.gif" << "imode/vok/urlaub.jpg";
    // filesBelow must return a sorted list, because only expected is sorted before the comparison.
    QStringList below = filesBelow(site).filter(QStringLiteral("imode/"));
    expected.sort();
    QCOMPARE(below, expected);
    // The small pictures are copies, byte for byte.
    QCOMPARE(readFile(imode + QStringLiteral("vok/urlaub.jpg")), readFile(m_project->fotos() + QStringLiteral("Urlaub.JPG")));

    // Register rows read "type path": type 1 for pages and type 2 for files under vok. The two
    // dot-files get no row.
    QStringList rows;
    for (const QString &e : expected)
        if (!e.contains(QLatin1String("/.galvora-")))
            rows << (e.contains(QLatin1String("/vok/")) ? QStringLiteral("2 ") : QStringLiteral("1 ")) + e;
    rows << "1 index.htm"; // the site's row; the i-mode row "alt" of the earlier run is gone
    rows.sort();
    QCOMPARE(registerRows(site).join(QLatin1Char('\n')), rows.join(QLatin1Char('\n')));

    // Golden files live in the source tree. Setting GALVORA_UPDATE_GOLDEN rewrites them from this
    // run and skips the comparison, so the slot then always passes.
    const QString goldenDir = QStringLiteral(GALVORA_TEST_SOURCE_DIR "/golden/");
    const bool update = qEnvironmentVariableIsSet("GALVORA_UPDATE_GOLDEN");
    for (const QString &p : pageFiles) {
        // Links the run leaves alone name the test's temporary folder.
        QByteArray actual = readFile(imode + p);
        // Replaces the temporary project root's file: URL with a fixed text, so the golden pages
        // do not depend on where the test's temporary folder lies.
        actual.replace(QUrl::fromLocalFile(m_project->root()).toString().toUtf8(), "file:///PROJEKT");
        if (update) {
            QDir().mkpath(goldenDir);
            QFile g(goldenDir + p);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(actual);
            continue;
        }
        const QByteArray golden = readFile(goldenDir + p);
        QVERIFY2(!golden.isEmpty(), qPrintable(QStringLiteral("no golden file ") + p));
        // On a mismatch the slot fails at the first line that differs, naming the file, the
        // 1-based line and both versions. value() returns an empty array past the end, so a page
        // with extra lines also fails at the first missing line.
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
}

// Each row is input HTML and the body HTML after flattening. A cell becomes its content plus <br>,
// and a row ends with a further <br> and a newline. Header cells come before data cells. Headings
// become centred divs and lose their id. A caption becomes a line above the rows. Template rows
// are dropped, while a template inside a cell stays as written.
void TestImodeRun::flattening_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("flat");
    QTest::newRow("two rows of two cells")
        << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
        << "a<br>b<br><br>\nc<br>d<br><br>\n";
    QTest::newRow("header cells before data cells")
        << "<table><tr><td>x</td><th>H</th></tr></table>" << "H<br>x<br><br>\n";
    // The inner table's content joins the outer cell ("o" then "i"). Both rows end with their own
    // "<br><br>\n", and no table tag remains.
    QTest::newRow("nested table: no table left, no row twice")
        << "<table><tr><td>o<table><tr><td>i</td></tr></table></td></tr></table>"
        << "oi<br><br>\n<br><br>\n";
    QTest::newRow("heading centred") << "<h3 id=\"ueberschrift\">Titel &amp; mehr</h3><p>x</p>"
                                     << "<div align=\"center\">Titel &amp; mehr<br></div><p>x</p>";
    QTest::newRow("heading inside a table") << "<table><tr><td><h3>T</h3></td></tr></table>"
                                            << "<div align=\"center\">T<br></div><br><br>\n";
    QTest::newRow("caption: a line above the rows")
        << "<table><tr><td>a</td></tr><caption>Preise <b>2024</b></caption></table>"
        << "Preise <b>2024</b><br>\na<br><br>\n";
    QTest::newRow("template rows not shown")
        << "<table><template><tr><td>t</td></tr></template><tr><td>a<template><td>u</td></template></td></tr></table>"
        << "a<template><td>u</td></template><br><br>\n";
}

// Flattening happens in place on the parsed document; only the body's inner HTML is compared.
void TestImodeRun::flattening()
{
    QFETCH(QString, html);
    QFETCH(QString, flat);
    HtmlDocument doc(html);
    flattenForImode(doc);
    QCOMPARE(doc.bodyInnerHtml(), flat);
}

// Each ID adds two digits per level, so 0101 is a child of 01. Type 3 is hidden. Paging walks the
// visible entries in order: home, 01, 0101, 0102, 02, 04, and then wraps round to home.
void TestImodeRun::paging_data()
{
    // Pages: "id:type" (type 3 hidden); the page looked at; its previous and next targets.
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");
    // In this site 03 is hidden and so is its child 0301. Paging from 02 therefore goes straight
    // to 04, and a page that is not in the walk uses the home page's targets.
    const QStringList site { "00:1", "01:1", "0101:1", "0102:1", "02:1", "03:3", "0301:1", "04:1" };
    QTest::newRow("home: back to the last entry, on to 01") << site << "00" << "04.htm" << "01.htm";
    QTest::newRow("01 with children: on to its first child") << site << "01" << "index.htm" << "0101.htm";
    QTest::newRow("child in the middle") << site << "0101" << "01.htm" << "0102.htm";
    QTest::newRow("last child: on to the next sibling of 01") << site << "0102" << "0101.htm" << "02.htm";
    // 04's previous target is 02, not the hidden 03 or its child 0301.
    QTest::newRow("last entry: on to home") << site << "04" << "02.htm" << "index.htm";
    QTest::newRow("hidden page: last entry and 01") << site << "03" << "04.htm" << "01.htm";
    QTest::newRow("below a hidden page") << site << "0301" << "04.htm" << "01.htm";
    // With 01 hidden, 02 is the first visible entry. The home page therefore pages on to 02 and
    // back to 03, the last visible entry.
    const QStringList hidden01 { "00:1", "01:3", "02:1", "03:1" };
    QTest::newRow("01 hidden: the first entry stands in") << hidden01 << "00" << "03.htm" << "02.htm";
    QTest::newRow("01 hidden, on the hidden page") << hidden01 << "01" << "03.htm" << "02.htm";
    // A site of one page points both paging links back at itself.
    QTest::newRow("only home: both to home") << QStringList { "00:1" } << "00" << "index.htm" << "index.htm";
}

void TestImodeRun::paging()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, page);
    QFETCH(QString, previous);
    QFETCH(QString, next);
    QList<fixture::PageRow> rows;
    // Splits "id:type". Each page gets the heading "Seite <id>" and the body "<p>x</p>", and its
    // remaining three columns are null.
    for (const QString &i : ids) {
        const QStringList parts = i.split(QLatin1Char(':'));
        rows << fixture::PageRow { parts.at(0), QStringLiteral("Seite ") + parts.at(0), QStringLiteral("<p>x</p>"),
                                   parts.at(1).toInt(), QVariant(), QVariant(), QVariant() };
    }
    pages(rows);
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    // The home page's ID 00 maps to index.htm; every other page is its ID plus ".htm".
    const QString file = page == QLatin1String("00") ? QStringLiteral("index.htm") : page + QStringLiteral(".htm");
    const QString text = pageText(m_project->exportFolder() + QStringLiteral("imode/") + file);
    QCOMPARE(pagingLinks(text), std::make_pair(previous, next));
}

// Pictures larger than 120 in either side are reduced to fit 120 × 120 and kept in proportion,
// then written as GIF with "_xs" added to a lower-case name. For 800 × 600 the scale is 120/800,
// giving 120 × 90. For 121 × 120 it is 120/121, giving 120 × 119 after rounding down. A picture of
// at most 120 × 120 is copied under its lower-case name.
void TestImodeRun::pictures_data()
{
    // A picture written into a page: its size ("-" for a file that is not there), how it is
    // addressed, the src the page gets and the file in imode/vok (empty: none).
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The src is written with "%1", which pictures() replaces with the file: URL of the created
    // picture.
    QTest::addColumn<QString>("src");   // "%1" is the file: URL of the file
    QTest::addColumn<QString>("newSrc");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QSize>("madeSize");
    QTest::newRow("800 x 600 reduced") << "Urlaub.JPG" << QSize(800, 600) << "%1" << "vok/urlaub_xs.gif"
                                       << "urlaub_xs.gif" << QSize(120, 90);
    QTest::newRow("120 x 120 copied") << "quadrat.jpg" << QSize(120, 120) << "%1" << "vok/quadrat.jpg" << "quadrat.jpg"
                                      << QSize(120, 120);
    QTest::newRow("121 x 120 reduced") << "breit.jpg" << QSize(121, 120) << "%1" << "vok/breit_xs.gif"
                                       << "breit_xs.gif" << QSize(120, 119);
    // 2 × 600 scales to 0.4 × 120, and the width is kept at one pixel rather than dropping to
    // zero.
    QTest::newRow("narrow keeps one pixel") << "strich.png" << QSize(2, 600) << "%1" << "vok/strich_xs.gif"
                                            << "strich_xs.gif" << QSize(1, 120);
    // The relative src is resolved against the page's base href, the site folder, so the source is
    // the site's own vok/site.jpg.
    QTest::newRow("relative to the site") << "vok/site.jpg" << QSize(300, 300) << "vok/site.jpg" << "vok/site_xs.gif"
                                          << "site_xs.gif" << QSize(120, 120);
    QTest::newRow("https stays") << "-" << QSize() << "https://example.org/a.jpg" << "https://example.org/a.jpg" << ""
                                 << QSize();
    QTest::newRow("HTTP in capitals stays") << "-" << QSize() << "HTTP://example.org/a.jpg"
                                            << "HTTP://example.org/a.jpg" << "" << QSize();
    // A missing local picture loses its src attribute altogether ("-" in newSrc) and is counted
    // once in missingFiles.
    QTest::newRow("missing loses its address") << "fehlt.jpg" << QSize() << "%1" << "-" << "" << QSize();
}

void TestImodeRun::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QString, src);
    QFETCH(QString, newSrc);
    QFETCH(QString, made);
    QFETCH(QSize, madeSize);
    const QString site = m_project->exportFolder();
    // A file starting with "vok/" is placed in the export folder, so that the base href finds it;
    // every other file goes in the photo folder.
    const QString path = file.startsWith(QLatin1String("vok/")) ? site + file : m_project->fotos() + file;
    // An invalid size means no file is created, which gives the missing-picture and web-address
    // rows.
    if (size.isValid()) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(200, 100, 30));
        QVERIFY(img.save(path));
    }
    const QString url = QUrl::fromLocalFile(path).toString();
    RegisterList reg;
    ImodePictures pictures(site + QStringLiteral("imode/"), &reg);
    // The base href is the site's file: URL, so relative sources resolve inside the site. The img
    // src gets the file: URL wherever the row's src holds "%1".
    HtmlDocument doc(QStringLiteral("<html><head><base href=\"%1\"></head><body><img src=\"%2\"></body></html>")
                         .arg(QUrl::fromLocalFile(site).toString(), QString(src).replace(QStringLiteral("%1"), url)));
    // Rewrites each img src in the document in place and writes the picture files into imode/vok,
    // adding their rows to reg.
    pictures.findebilderImode(doc);
    if (newSrc == QLatin1String("-"))
        QVERIFY(!doc.images().first().hasAttribute(QStringLiteral("src")));
    else
        QCOMPARE(doc.images().first().attribute(QStringLiteral("src")), QString(newSrc).replace(QStringLiteral("%1"), url));
    const QString vok = site + QStringLiteral("imode/vok/");
    QStringList files = QDir(vok).entryList(QDir::Files);
    // With no file expected, nothing may be written or registered. Only the "fehlt.jpg" row counts
    // a missing file: its size is invalid and its name is not "-".
    if (made.isEmpty()) {
        QVERIFY(files.isEmpty());
        QVERIFY(reg.isEmpty());
        QCOMPARE(pictures.missingFiles().size(), size.isValid() || file == QLatin1String("-") ? 0 : 1);
        return;
    }
    // Exactly one file is made, with the expected size, and it is registered as type 2 under its
    // full path.
    QCOMPARE(files, QStringList { made });
    QCOMPARE(QImageReader(vok + made).size(), madeSize);
    QCOMPARE(reg.entries().size(), 1);
    QCOMPARE(reg.entries().first().path, vok + made);
    QCOMPARE(reg.entries().first().type, 2);
    // Only for reduced GIFs: pixel() is ORed with full alpha so that only the colour part is
    // compared with the fixed palette's entry.
    if (made.endsWith(QLatin1String("_xs.gif"))) {
        // Every pixel of the reduced picture of one colour maps to that colour's palette entry.
        const QImage gif = QImageReader(vok + made).read();
        QCOMPARE(gif.pixel(0, 0) | 0xff000000u, Gif::fixedPalette()[13]);
    }
}

// Pictures whose headers report a smaller size than their content. The first is an icon whose
// directory says 16 but which holds a 600 × 450 PNG; it is reduced to 120 × 90 from its real size.
void TestImodeRun::iconHoldingALargePictureIsReduced_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("made");
    QImage picture(600, 450, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 30));
    QTest::newRow("icon saying 16 x 16") << "symbol.jpg" << TestPictures::icoHolding(TestPictures::encode(picture, "png"), 16)
                                        << QSize(120, 90);
    // Qt keeps to the 100 × 100 screen; a phone might not.
    QTest::newRow("GIF whose frame is larger than its screen")
        << "symbol.gif" << TestPictures::gifWithLargeFrame(QSize(100, 100), QSize(1200, 1000)) << QSize(100, 100);
}

// A picture whose header says less than it holds (an icon whose directory says 16 × 16, a GIF whose
// frame reaches beyond its screen): the phone gets it made anew, not copied as it is.
void TestImodeRun::iconHoldingALargePictureIsReduced()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, made);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QString source = m_project->fotos() + name;
    QVERIFY(TestPictures::writeFile(source, bytes));
    RegisterList reg;
    ImodePictures pictures(imode, &reg);
    // makeImodeThumbnail returns the file name in vok; the source's extension is dropped and
    // "_xs.gif" added.
    QCOMPARE(pictures.makeImodeThumbnail(source), QStringLiteral("symbol_xs.gif"));
    QCOMPARE(QImageReader(imode + QStringLiteral("vok/symbol_xs.gif")).size(), made);
    // Qt's reader and Imaging::pictureSize must agree on the result, so no other part of the
    // program sees a different size.
    QCOMPARE(Imaging::pictureSize(imode + QStringLiteral("vok/symbol_xs.gif")), made);
}

// Two sources in different folders whose names differ only in case would both become bild_xs.gif.
// The second one read gets "_2".
void TestImodeRun::picturesTwoSourcesOneName()
{
    const QString a = m_project->root() + QStringLiteral("/A/bild.jpg");
    const QString b = m_project->root() + QStringLiteral("/B/Bild.jpg");
    QVERIFY(writeJpeg(a, 800, 600, Qt::red));
    QVERIFY(writeJpeg(b, 600, 800, Qt::blue));
    // The page shows a, b and a again. The repeated a must reuse a's file and not make a third
    // one.
    pages({ { "00", "Start",
              QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"%1\">")
                  .arg(QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(b).toString()),
              1, QVariant(), QVariant(), QVariant() } });
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QString text = pageText(imode + QStringLiteral("index.htm"));
    QVERIFY(text.contains(QStringLiteral("<img src=\"vok/bild_xs.gif\"><img src=\"vok/bild_2_xs.gif\"><img "
                                         "src=\"vok/bild_xs.gif\">")));
    // a (800 × 600) gives 120 × 90, and b (600 × 800) gives 90 × 120, which proves each name holds
    // the right source.
    QCOMPARE(QImageReader(imode + QStringLiteral("vok/bild_xs.gif")).size(), QSize(120, 90));
    QCOMPARE(QImageReader(imode + QStringLiteral("vok/bild_2_xs.gif")).size(), QSize(90, 120));

    // In the next run the second source comes first: each keeps its own file.
    pages({ { "00", "Start",
              QStringLiteral("<img src=\"%2\"><img src=\"%1\">").arg(QUrl::fromLocalFile(a).toString(),
                                                                      QUrl::fromLocalFile(b).toString()),
              1, QVariant(), QVariant(), QVariant() } });
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    QVERIFY(pageText(imode + QStringLiteral("index.htm"))
                .contains(QStringLiteral("<img src=\"vok/bild_2_xs.gif\"><img src=\"vok/bild_xs.gif\">")));
}

// Each pass builds a fresh ImodePictures with its own register list, as a new run would. It makes
// both pictures, saves the record of vok, and reads the counts of files written and reused.
void TestImodeRun::picturesNewerSourceAndSecondRun()
{
    const QString source = m_project->fotos() + QStringLiteral("Gross.jpg");
    QVERIFY(writeJpeg(source, 800, 600, Qt::red));
    const QString small = m_project->fotos() + QStringLiteral("Klein.jpg");
    // 60 × 40 fits within 120 × 120, so it is copied as klein.jpg rather than reduced.
    QVERIFY(writeJpeg(small, 60, 40, Qt::green));
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QString gif = imode + QStringLiteral("vok/gross_xs.gif");
    auto pass = [&](int *written, int *reused) {
        RegisterList reg;
        ImodePictures pictures(imode, &reg);
        QCOMPARE(pictures.makeImodeThumbnail(source), QStringLiteral("gross_xs.gif"));
        QCOMPARE(pictures.makeImodeThumbnail(small), QStringLiteral("klein.jpg"));
        QVERIFY(pictures.saveRecord());
        QCOMPARE(reg.entries().size(), 2);
        *written = pictures.filesWritten();
        *reused = pictures.filesReused();
    };
    int written = 0, reused = 0;
    pass(&written, &reused);
    QCOMPARE(written, 2);
    // The second run reuses both files.
    const QDateTime made = QFileInfo(gif).lastModified();
    pass(&written, &reused);
    QCOMPARE(written, 0);
    QCOMPARE(reused, 2);
    QCOMPARE(QFileInfo(gif).lastModified(), made);
    // A source changed after its file was made is done again.
    QVERIFY(writeJpeg(source, 600, 600, Qt::blue));
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The source is set ten seconds past the GIF's time, so it counts as newer even if the rewrite
    // falls within the same second as the GIF was made.
    QVERIFY(f.setFileTime(made.addSecs(10), QFileDevice::FileModificationTime));
    f.close();
    pass(&written, &reused);
    // Only the changed source is written; the small copy is still reused.
    QCOMPARE(written, 1);
    QCOMPARE(QImageReader(gif).size(), QSize(120, 120));
}

// A run killed after its reduced pictures were put into place and before the record of vok
// was: the next run takes the pictures over under their names, no second set beside them.
void TestImodeRun::picturesOfAKilledRunAreTakenOver()
{
    const QString source = m_project->fotos() + QStringLiteral("Gross.jpg");
    QVERIFY(writeJpeg(source, 800, 600, Qt::red));
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QString made = imode + QStringLiteral("vok/gross_xs.gif");
    // Pass 0 makes the GIF but never saves the record, as a killed run would leave it. Pass 1 is
    // the next run.
    for (int pass = 0; pass < 2; ++pass) {
        RegisterList reg;
        ImodePictures pictures(imode, &reg);
        // The killed run recorded the picture's row before its renames: the register vouches
        // for the GIF87a, which carries no mark.
        RegisteredFiles registered;
        if (pass == 1) {
            // Files from the GIF writer start with GIF87a.
            QVERIFY(readFile(made).startsWith("GIF87a"));
            // The register row holds the file's modification time and SHA-256, which is what lets
            // pass 1 recognise the file as its own.
            registered.add(made, QFileInfo(made).lastModified(), { Sha256::ofFile(made) });
            pictures.setRegistered(&registered);
        }
        QCOMPARE(pictures.makeImodeThumbnail(source), QStringLiteral("gross_xs.gif"));
        if (pass == 1)
            QVERIFY(pictures.saveRecord());
    }
    // Taking the file over means no second file with the "_2" name was made next to it.
    QVERIFY(!QFileInfo::exists(imode + QStringLiteral("vok/gross_2_xs.gif")));
    // A picture of that name that someone else made stays theirs.
    QVERIFY(writeJpeg(m_project->fotos() + QStringLiteral("Fremd.jpg"), 800, 600, Qt::blue));
    // This file's bytes match no register entry and no GIF87a output, so it counts as another's
    // file.
    QFile foreign(imode + QStringLiteral("vok/fremd_xs.gif"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("GIF89a mein Bild;");
    foreign.close();
    RegisterList reg;
    ImodePictures pictures(imode, &reg);
    // The new picture goes to the next free name, and the other file is left byte for byte.
    QCOMPARE(pictures.makeImodeThumbnail(m_project->fotos() + QStringLiteral("Fremd.jpg")),
             QStringLiteral("fremd_2_xs.gif"));
    QCOMPARE(fixture::readFile(imode + QStringLiteral("vok/fremd_xs.gif")), QByteArray("GIF89a mein Bild;"));
}

// The bytes start like a GIF but cannot be decoded; two pages show the picture.
void TestImodeRun::unreadablePictureListedOnce()
{
    const QString broken = m_project->fotos() + QStringLiteral("kaputt.gif");
    QDir().mkpath(m_project->fotos());
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is closed at the end of the braces, before the run reads it.
        f.write("GIF89a das ist kein Bild");
    }
    const QString url = QUrl::fromLocalFile(broken).toString();
    const QString html = QStringLiteral("<img src=\"%1\">").arg(url);
    pages({ { "00", "Start", html, 1, QVariant(), QVariant(), QVariant() },
            { "01", "Eins", html, 1, QVariant(), QVariant(), QVariant() } });
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::Completed);
    // The picture once, then each page that shows it without an address.
    QStringList lines;
    // Every problem is a warning. Each either names the picture itself or is a page's line that
    // contains its path.
    for (const ExportProblem &p : r.problems) {
        QCOMPARE(p.severity, ExportProblem::Warning);
        lines << p.item;
        QVERIFY(p.item == broken || p.message.contains(broken));
    }
    // The order is: the picture once, then each page in ID order (index.htm before 01.htm).
    QCOMPARE(lines, QStringList({ broken, "index.htm", "01.htm" }));
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    // The img stays on the page without any attributes, and no file is made in vok.
    QVERIFY(pageText(imode + QStringLiteral("01.htm")).contains(QStringLiteral("<img>")));
    QVERIFY(QDir(imode + QStringLiteral("vok")).entryList(QDir::Files).isEmpty());
}

// A picture cut short gives its i-mode picture of what can be read, and is named among the
// problems, once.
void TestImodeRun::damagedPictureMadeAndNamed()
{
    // Keeps only the first half of an 800 × 600 JPEG, so the header still gives the full size.
    const QString cut = m_project->fotos() + QStringLiteral("halb.jpg");
    const QByteArray jpeg = TestPictures::encode(TestPictures::cameraLike(QSize(800, 600)), "jpeg");
    QVERIFY(TestPictures::writeFile(cut, jpeg.left(jpeg.size() / 2)));
    const QString html = QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(cut).toString());
    pages({ { "00", "Start", html, 1, QVariant(), QVariant(), QVariant() },
            { "01", "Eins", html, 1, QVariant(), QVariant(), QVariant() } });
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::Completed);
    // Two pages show it, but there is only one problem, and it names the source file.
    QCOMPARE(r.problems.size(), 1);
    QCOMPARE(r.problems.first().severity, ExportProblem::Warning);
    QCOMPARE(r.problems.first().item, cut);
    QVERIFY2(r.problems.first().message.contains(QStringLiteral("beschädigt oder unvollständig")),
             qPrintable(r.problems.first().message));
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    QVERIFY(pageText(imode + QStringLiteral("01.htm")).contains(QStringLiteral("<img src=\"vok/halb_xs.gif\">")));
    // The reduced picture is still made from the header's size: 800 × 600 gives 120 × 90.
    QCOMPARE(QImageReader(imode + QStringLiteral("vok/halb_xs.gif")).size(), QSize(120, 90));
}

// Head lines end in CRLF. The two image modes and mode 3 add an extra CRLF, while the text mode
// ends its div with <br>.
void TestImodeRun::headModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("line"); // the head line of every page
    QTest::newRow("0 logo") << 0 << "<div align=center><img src='vok/imodelogo.gif'></div>\r\n\r\n";
    QTest::newRow("1 text, trimmed and escaped") << 1 << "<div align=center>Meine &lt;Seite&gt;</div><br>\r\n";
    QTest::newRow("2 gif file, lower-case copy") << 2 << "<div align=center><img src='vok/titel.gif'></div>\r\n\r\n";
    QTest::newRow("3 none") << 3 << "\r\n";
}

void TestImodeRun::headModes()
{
    QFETCH(int, mode);
    QFETCH(QString, line);
    // The chosen GIF has an upper-case name; mode 2 copies it to vok under its lower-case name.
    const QString chosen = m_project->fotos() + QStringLiteral("Titel.GIF");
    QImage pic(100, 30, QImage::Format_RGB32);
    pic.fill(Qt::yellow);
    QDir().mkpath(m_project->fotos());
    // Saved with the program's GIF writer, so the copy can be compared byte for byte with the
    // source.
    QVERIFY(GIF().SaveGIF(pic, chosen));
    SiteSettings s = settings();
    s.imodeKopfTyp = mode;
    s.imodeKopfGif = chosen;
    s.titel.clear();
    s.metaDescription.clear();
    s.metaAuthor.clear();
    const ExportResult r = run(s);
    QCOMPARE(r.outcome, ExportResult::Completed);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    for (const QString &page : { QStringLiteral("index.htm"), QStringLiteral("02.htm") }) {
        const QString text = pageText(imode + page);
        // The head line must follow directly after "<FONT color=#000000>\r\n", which is 22
        // characters long, and be followed by CRLF and the content marker. at > 0 also proves that
        // the tag was found.
        const qsizetype at = text.indexOf(QStringLiteral("<FONT color=#000000>\r\n"));
        QVERIFY(at > 0);
        QVERIFY2(text.mid(at + 22).startsWith(line + QStringLiteral("\r\n<!-- Beginn Inhalt -->")),
                 qPrintable(text.mid(at + 22, 80)));
    }
    const QStringList rows = registerRows(m_project->exportFolder()).filter(QStringLiteral("imode/vok/"));
    // Only mode 0 writes the logo: 120 × 20, registered exactly once.
    if (mode == 0) {
        QVERIFY(rows.contains(QStringLiteral("2 imode/vok/imodelogo.gif")));
        QCOMPARE(QImageReader(imode + QStringLiteral("vok/imodelogo.gif")).size(), QSize(120, 20));
        // A GIF87a as every file of the GIF writer: no comment extension (a GIF89a feature).
        const QByteArray logo = readFile(imode + QStringLiteral("vok/imodelogo.gif"));
        QVERIFY(logo.startsWith("GIF87a"));
        QVERIFY(!logo.contains("erstellt mit"));
        QCOMPARE(rows.filter(QStringLiteral("imodelogo")).size(), 1);
    } else {
        QVERIFY(!QFile::exists(imode + QStringLiteral("vok/imodelogo.gif")));
    }
    // Only mode 2 copies the chosen GIF, and the copy is identical to the source.
    if (mode == 2) {
        QVERIFY(rows.contains(QStringLiteral("2 imode/vok/titel.gif")));
        QCOMPARE(readFile(imode + QStringLiteral("vok/titel.gif")), readFile(chosen));
    } else {
        QVERIFY(!QFile::exists(imode + QStringLiteral("vok/titel.gif")));
    }
}

// A missing head GIF is one problem for the whole run, not one per page, and all eleven pages are
// still written.
void TestImodeRun::headGifMissingReportedOnce()
{
    SiteSettings s = settings();
    s.imodeKopfTyp = 2;
    s.imodeKopfGif = m_project->fotos() + QStringLiteral("weg.gif");
    const ExportResult r = run(s);
    QCOMPARE(r.outcome, ExportResult::Completed);
    QCOMPARE(r.problems.size(), 1);
    QCOMPARE(r.problems.first().item, s.imodeKopfGif);
    QCOMPARE(r.pagesWritten, 11);
}

void TestImodeRun::typeTwoWithoutBaseUrl()
{
    SiteSettings s = settings();
    s.basisUrl.clear();
    const ExportResult r = run(s);
    QCOMPARE(r.outcome, ExportResult::Completed);
    QCOMPARE(r.problems.size(), 1);
    QCOMPARE(r.problems.first().severity, ExportProblem::Warning);
    // The note names the page type as the page settings do.
    QVERIFY2(r.problems.first().message.startsWith(QStringLiteral("Seiten vom Typ „externe Seite“ brauchen")),
             qPrintable(r.problems.first().message));
    const QString text = pageText(m_project->exportFolder() + QStringLiteral("imode/05.htm"));
    QVERIFY(!text.contains(QStringLiteral("http:///")));
    QVERIFY(text.contains(QStringLiteral("[1] <a href='02.htm' accesskey='1'>")));
}

// The run checks the export folder before writing anything: the folder is not created and the
// existing register row stays.
void TestImodeRun::missingExportFolder()
{
    SiteSettings s = settings();
    s.exportpfad = m_project->root() + QStringLiteral("/gibtesnicht/");
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\") VALUES (?, 'alt', 'htm', 1, 1)"),
                          { s.exportpfad + QStringLiteral("imode/") }));
    const ExportResult r = run(s);
    QCOMPARE(r.outcome, ExportResult::FolderMissing);
    QVERIFY(!QFileInfo::exists(s.exportpfad));
    QCOMPARE(registerRows(s.exportpfad), QStringList { "1 imode/alt.htm" });
}

// The directory at 02.htm makes that one page's write fail. The other ten pages are written and
// the run reports CompletedWithFailures.
void TestImodeRun::failingPageDoesNotStopTheRun()
{
    // A folder where page 02's file belongs: that page fails, the others are written.
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    QVERIFY(QDir().mkpath(imode + QStringLiteral("02.htm")));
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(r.pagesWritten, 10);
    QCOMPARE(r.problems.size(), 1);
    // The problem names the page by its heading and file name; its message holds the full path.
    QCOMPARE(r.problems.first().item, QStringLiteral("Seite „Galerie“ (02.htm)"));
    QVERIFY(r.problems.first().message.contains(imode + QStringLiteral("02.htm")));
    QVERIFY(QFile::exists(imode + QStringLiteral("03.htm")));
    // The failed page gets no register row.
    QVERIFY(!registerRows(m_project->exportFolder()).contains(QStringLiteral("1 imode/02.htm")));
}

// A '*' in the home page's file name is replaced by "index", so "start*.htm" gives
// "startindex.htm". Without page 00 the name is an empty string.
void TestImodeRun::homeFileName()
{
    QCOMPARE(imodeHomeFileName(), QStringLiteral("index.htm"));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'start*.htm' WHERE id = '00'")));
    QCOMPARE(imodeHomeFileName(), QStringLiteral("startindex.htm"));
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '00'")));
    QCOMPARE(imodeHomeFileName(), QString());
}

// Temporary batch files are known by FileBatch::kTempMarker followed by a batch token, or by the
// short form shown in the third row. The user's files with names only alike stay.
void TestImodeRun::leftoversOfKilledRunsRemoved_data()
{
    // A file in the export folder before the run, and whether the run removes it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("removed");
    QTest::newRow("batch file of a page") << QStringLiteral("imode/02.htm") + FileBatch::kTempMarker + "k3Jd9a-4"
                                          << true;
    QTest::newRow("batch file in vok") << QStringLiteral("imode/vok/urlaub.jpg") + FileBatch::kTempMarker
            + "k3Jd9a-12" << true;
    QTest::newRow("batch file, short form") << "imode/vok/gvrtmp-k3Jd9a-7" << true;
    QTest::newRow("kept: user's copy of a page") << "imode/index.htm.Backup" << false;
    QTest::newRow("kept: user's copy, letters and digits") << "imode/01.htm.ORIG01" << false;
    QTest::newRow("kept: user's copy, quarter") << "imode/index.htm.2024Q3" << false;
    QTest::newRow("kept: user's copy of the logo") << "imode/vok/imodelogo.gif.Qw3rTy" << false;
    QTest::newRow("kept: user's copy of a picture") << "imode/vok/bild1.jpg.Backup" << false;
    QTest::newRow("kept: suffix of small letters") << "imode/index.htm.backup" << false;
    QTest::newRow("kept: no page of the site") << "imode/notizen.txt.AbCdEf" << false;
    // The marker alone is not enough: "Notiz" is not a batch token, so this file stays.
    QTest::newRow("kept: marker without a batch's token") << QStringLiteral("imode/index.htm")
            + FileBatch::kTempMarker + "Notiz" << false;
}

// What killed runs left in imode/ and imode/vok goes with the next run; the user's files whose
// names only look alike stay byte for byte, and a complete run leaves no temporary file of its own.
void TestImodeRun::leftoversOfKilledRunsRemoved()
{
    QFETCH(QString, file);
    QFETCH(bool, removed);
    const QString site = m_project->exportFolder();
    // vok must exist before rows can put files into it.
    QVERIFY(QDir().mkpath(site + QStringLiteral("imode/vok")));
    {
        QFile f(site + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Datei des Nutzers");
    }
    SiteSettings s = settings();
    // Head type 0 makes the run write the logo, so the logo-copy row has the real logo next to it.
    s.imodeKopfTyp = 0;
    QCOMPARE(run(s).outcome, ExportResult::Completed);
    // The file is gone if it was a leftover; if not, it must still hold the bytes written above.
    QCOMPARE(QFileInfo::exists(site + file), !removed);
    if (!removed) {
        QFile f(site + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Datei des Nutzers"));
    }
    // After a completed run, no path containing the marker remains apart from the planted file, so
    // the run left no temporary file of its own.
    for (const QString &rel : filesBelow(site))
        QVERIFY2(rel == file || !rel.contains(FileBatch::kTempMarker), qPrintable(rel));
}

// Each written count starts from the fixture's eleven pages. A change to page 03 leaves ten
// written. A page added with a bad or duplicate ID is itself the refused page, so eleven are still
// written.
void TestImodeRun::refusedPages_data()
{
    // How the fixture is changed, the items the one failure may have (a page is named by its
    // heading and file, one without a proper ID by that; of two pages with one ID either may be
    // read first), the file (below imode/) that must not be there afterwards, and how many pages
    // are written.
    QTest::addColumn<QString>("pageCase");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<int>("written");
    const QStringList hidden { QStringLiteral("Seite „Versteckt“ (03.htm)") };
    QTest::newRow("page too long") << "long" << hidden << "03.htm" << 10;
    QTest::newRow("nested too deeply") << "deep" << hidden << "03.htm" << 10;
    QTest::newRow("table row standing in svg") << "svg" << hidden << "03.htm" << 10;
    QTest::newRow("table inside MathML") << "math" << hidden << "03.htm" << 10;
    // imode/verweis.htm is a link to the project database. The link stays, so there is no file to
    // check as absent.
    QTest::newRow("link to the project") << "link" << QStringList { "Seite „Versteckt“ (verweis.htm)" } << "" << 10;
    QTest::newRow("null id") << "null" << QStringList { "Seite (ohne ID)" } << ".htm" << 11;
    QTest::newRow("empty id") << "empty" << QStringList { "Seite (ohne ID)" } << ".htm" << 11;
    QTest::newRow("id 0") << "0" << QStringList { "Seite 0" } << "0.htm" << 11;
    QTest::newRow("id abc") << "abc" << QStringList { "Seite abc" } << "abc.htm" << 11;
    // Either page with ID 02 may be read first, so either may be the refused one; 02.htm exists in
    // both cases.
    QTest::newRow("second page with an ID")
        << "duplicate" << QStringList { "Seite „Doppelt“ (02.htm)", "Seite „Galerie“ (02.htm)" } << "" << 11;
}

// A page the i-mode cannot write as it is (too long, too deep for the parser, over the open
// project, without a proper ID) is that page's failure and leaves no file; the others are
// written.
void TestImodeRun::refusedPages()
{
    QFETCH(QString, pageCase);
    QFETCH(QStringList, items);
    QFETCH(QString, absent);
    QFETCH(int, written);
    SiteSettings s = settings();
    const QString root = m_project->root() + QLatin1Char('/');
    const QString project = root + QStringLiteral("projekt.db");
    auto setHtml = [](const QString &html) {
        return fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '03'"), { html });
    };
    auto setFileName = [](const QString &name) {
        return fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '03'"), { name });
    };
    if (pageCase == QLatin1String("long")) {
        // One character more than PageLimits::maxPageChars.
        QVERIFY(setHtml(QString(PageLimits::maxPageChars + 1, u'x')));
    } else if (pageCase == QLatin1String("deep")) {
        // 200000 nested divs, deeper than the parser's limit.
        QVERIFY(setHtml(QStringLiteral("<div>").repeated(200000)));
    } else if (pageCase == QLatin1String("svg")) {
        QVERIFY(setHtml(QStringLiteral("<p>a</p><svg><tr><td>x</td></tr></svg>")));
    } else if (pageCase == QLatin1String("math")) {
        QVERIFY(setHtml(QStringLiteral("<p>a</p><table><math><th><mi><select></table>")));
    } else if (pageCase == QLatin1String("link")) {
        const QString imode = s.exportpfad + QStringLiteral("imode/");
        QVERIFY(QDir().mkpath(imode));
        // A write to verweis.htm through this link would overwrite projekt.db; the checks at the
        // end of the slot prove that the file is unchanged.
        QVERIFY(QFile::link(project, imode + QStringLiteral("verweis.htm")));
        QVERIFY(setFileName(QStringLiteral("verweis.htm")));
    } else if (pageCase == QLatin1String("duplicate")) {
        QVERIFY(fixture::addPage({ QStringLiteral("02"), QStringLiteral("Doppelt"), QStringLiteral("<p>doppelt</p>"), 1,
                                   QVariant(), QVariant(), QVariant() }));
    } else {
        // A null QString gives an SQL NULL. The page is added with ID 98 and then given the odd ID
        // through UPDATE, so that value goes straight into the table.
        const QVariant id = pageCase == QLatin1String("null") ? QVariant(QMetaType(QMetaType::QString))
            : pageCase == QLatin1String("empty")              ? QVariant(QStringLiteral(""))
                                                              : QVariant(pageCase);
        QVERIFY(fixture::addPage({ QStringLiteral("98"), QStringLiteral("Ohne ID"), QStringLiteral("<p>x</p>"), 1,
                                   QVariant(), QVariant(), QVariant() }));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = ? WHERE id = '98'"), { id }));
        // Confirms that the table now holds exactly one row with one of the odd IDs, so the case
        // under test really exists.
        QSqlQuery q(dbProjekt());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Seite WHERE id IS NULL OR id IN ('', '0', 'abc')")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    const ExportResult r = run(s);
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    const QStringList failed = failureLines(r);
    QCOMPARE(failed.size(), 1);
    // The one failure line must begin with one of the allowed items and ": ", and must end with
    // the note that the page was not written.
    QVERIFY2(std::any_of(items.cbegin(), items.cend(),
                         [&](const QString &item) { return failed.first().startsWith(item + QStringLiteral(": ")); }),
             qPrintable(failed.first()));
    QVERIFY2(failed.first().endsWith(QStringLiteral("Die Seite wurde nicht geschrieben.")), qPrintable(failed.first()));
    QCOMPARE(r.pagesWritten, written);
    const QString imode = QDir::fromNativeSeparators(s.exportpfad) + QStringLiteral("imode/");
    if (!absent.isEmpty())
        QVERIFY(!QFileInfo::exists(imode + absent));
    // Whichever heading 02.htm does not show belongs to the refused page, and that heading may
    // appear in no written page.
    if (pageCase == QLatin1String("duplicate")) {
        // One of the two is the site's page 02; the other is found in no page, nor in a menu.
        const QString refused = pageText(imode + QStringLiteral("02.htm")).contains(QStringLiteral("Galerie"))
            ? QStringLiteral("Doppelt") : QStringLiteral("Galerie");
        for (const QString &page : r.writtenFiles)
            QVERIFY2(!pageText(page).contains(refused), qPrintable(page));
    }
    // The project is still the open project, whole.
    QFile db(project);
    QVERIFY(db.open(QIODevice::ReadOnly));
    QCOMPARE(db.read(16), QByteArray("SQLite format 3", 16));
    QVERIFY(readPage(QStringLiteral("03")).has_value());
    QVERIFY(!registerRows(s.exportpfad).isEmpty());
}

// Every i-mode page says that it is Windows-1252, so a reader that takes UTF-8 unless told
// otherwise shows the umlauts.
// Settings with quotes, ampersands and angle brackets reach every page whole and add neither
// attributes nor elements.
void TestImodeRun::settingsAreEscaped()
{
    // everydaySettings fills the settings with quotes, ampersands and angle brackets.
    // escapingProblems lists every place where they did not reach the page as plain text.
    const SiteSettings s = fixture::everydaySettings(settings());
    QCOMPARE(run(s).outcome, ExportResult::Completed);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    for (const QString &name : { QStringLiteral("index.htm"), QStringLiteral("01.htm") }) {
        const QString page = fromWindows1252(readFile(imode + name));
        QStringList problems = fixture::escapingProblems(page, s, true, false);
        HtmlDocument doc(page);
        const QList<HtmlDocument::Element> bodies = doc.elementsByTagName(QStringLiteral("body"));
        // The body's bgcolor must be exactly "#" followed by the background colour setting.
        if (bodies.isEmpty() || bodies.first().attribute(QStringLiteral("bgcolor")) != u'#' + s.hintergrundfarbe)
            problems << QStringLiteral("body colour");
        QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    }
}

// The pictures of an external page are addressed under the base URL; a base URL with quotes,
// ampersands and angle brackets reaches them whole.
void TestImodeRun::baseUrlStaysWholeInAbsoluteAddresses()
{
    // Page 05 shows the site's vok/bild1.jpg through its file: URL. On an external page that
    // picture must be addressed under the base URL.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '05'"),
                          { QStringLiteral("<p>extern</p><img src=\"%1\">")
                                .arg(m_project->fileUrl(m_project->exportFolder() + QStringLiteral("vok/bild1.jpg"))) }));
    SiteSettings s = settings();
    s.basisUrl = fixture::kOddBaseUrl;
    QCOMPARE(run(s).outcome, ExportResult::Completed);
    const QString page = pageText(m_project->exportFolder() + QStringLiteral("imode/05.htm"));
    // absoluteAddressProblems lists addresses that did not keep the base URL whole.
    const QStringList problems = fixture::absoluteAddressProblems(page);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestImodeRun::charsetDeclared()
{
    // Checks every file directly in imode/. QDir::Files without QDir::Hidden skips vok and the
    // dot-files, which leaves exactly the eleven pages.
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QStringList files = QDir(imode).entryList(QDir::Files);
    QCOMPARE(files.size(), 11);
    for (const QString &name : files) {
        const QByteArray bytes = readFile(imode + name);
        // Each page must begin with exactly this head, CRLFs included, so the meta tag comes
        // before any non-ASCII byte.
        QVERIFY2(bytes.startsWith("<HTML><HEAD>\r\n<meta http-equiv='Content-Type' content='text/html; "
                                  "charset=windows-1252'>\r\n"),
                 qPrintable(name));
        // decoderForHtml takes the charset from the meta tag. Decoding with it must give no
        // replacement character and the same text as pageText.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        QVERIFY2(decoder.isValid(), qPrintable(name));
        const QString text = decoder.decode(bytes);
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(name));
        QCOMPARE(text, pageText(imode + name));
    }
    QVERIFY(pageText(imode + QStringLiteral("01.htm")).contains(QStringLiteral("<TITLE>Meine Seite: Über uns</TITLE>")));
}

// A row with a name fails the write whose target is that path. Otherwise the write with that count
// fails, counting from 1.
void TestImodeRun::failedWriteReplacesNothing_data()
{
    // The write that fails: the n-th of the run, or the one of a file whose name ends so.
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QString>("failingName");
    QTest::newRow("first write") << 1 << "";
    QTest::newRow("sixth write") << 6 << "";
    QTest::newRow("twelfth write") << 12 << "";
    QTest::newRow("the home page") << 0 << "imode/index.htm";
    QTest::newRow("a new reduced picture") << 0 << "imode/vok/neu_xs.gif";
    QTest::newRow("the head logo") << 0 << "imode/vok/imodelogo.gif";
    QTest::newRow("the record of vok") << 0 << "imode/vok/.galvora-kopien";
}

// A disk that fills up part-way through a run: no file of the run is put into place, the
// earlier i-mode site stays as it was with its register rows, and the run says it failed.
void TestImodeRun::failedWriteReplacesNothing()
{
    QFETCH(int, failingWrite);
    QFETCH(QString, failingName);
    SiteSettings s = settings();
    // Head type 0 puts the logo into the run, which the logo row needs.
    s.imodeKopfTyp = 0;
    QCOMPARE(run(s).outcome, ExportResult::Completed);
    const QString site = m_project->exportFolder();
    // The snapshot and register rows of the earlier complete run are what the failed run must
    // leave untouched.
    const QHash<QString, QByteArray> before = snapshot(site);
    const QStringList registerBefore = registerRows(site);

    // Every page, the logo and the pictures change.
    QVERIFY(writeJpeg(m_project->fotos() + QStringLiteral("Neu.jpg"), 300, 200, Qt::darkCyan));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || ?, \"Überschrift\" = \"Überschrift\" || ' neu'"),
                          { QStringLiteral("<img src=\"%1\">")
                                .arg(QUrl::fromLocalFile(m_project->fotos() + QStringLiteral("Neu.jpg")).toString()) }));
    s.tabellenfarbe = QStringLiteral("123456");
    std::atomic<int> writes { 0 };
    std::atomic<bool> failed { false };
    // The hook sees each write's target and returns an errno. ENOSPC fails the chosen write and 0
    // lets the others through.
    FileBatch::setWriteFault([&](const QString &target) {
        const bool fail = failingName.isEmpty() ? ++writes == failingWrite : target == site + failingName;
        failed = failed || fail;
        return fail ? ENOSPC : 0;
    });
    const ExportResult r = run(s);
    FileBatch::setWriteFault({});
    // Proves that the chosen write happened. Without this check, a row whose write was never
    // reached would pass without testing anything.
    QVERIFY(failed);

    // A failed write gives WriteFailed with no pages or files counted, no start page and no
    // register written.
    QCOMPARE(r.outcome, ExportResult::WriteFailed);
    QCOMPARE(r.pagesWritten, 0);
    QVERIFY(r.writtenFiles.isEmpty());
    QVERIFY(r.startPageFile.isEmpty());
    QVERIFY(!r.registerWritten);
    const QStringList failures = failureLines(r);
    QVERIFY2(failures.join(u'\n').contains(QStringLiteral("No space left on device")), qPrintable(failures.join(u'\n')));
    // The failure lines hold the system's text for ENOSPC and the note that the batch was not put
    // in place.
    QVERIFY(failures.join(u'\n').contains(batchNotPlaced()));
    // Not one file changed, none was added, no temporary file stayed.
    QCOMPARE(fixture::snapshotDifference(before, snapshot(site)), QStringList());
    QCOMPARE(registerRows(site), registerBefore);

    // The next run on a disk with room puts the new site in place.
    QCOMPARE(run(s).outcome, ExportResult::Completed);
    QVERIFY(QFileInfo::exists(site + QStringLiteral("imode/vok/neu_xs.gif")));
    QVERIFY(pageText(site + QStringLiteral("imode/01.htm")).contains(QStringLiteral("Über uns neu")));
}

// Page 03 is renamed to the given file, and something is put there first. Only files an export
// wrote may be replaced.
void TestImodeRun::foreignFiles_data()
{
    // What lies in imode/ under the name page 03 takes, and whether the page is refused.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the user's notes") << "notes" << "notizen.txt" << true;
    QTest::newRow("the user's photo") << "photo" << "foto.jpg" << true;
    QTest::newRow("a folder") << "folder" << "ordner.htm" << true;
    QTest::newRow("a link to a file elsewhere") << "link" << "verweis.htm" << true;
    QTest::newRow("its own page of the last run") << "own" << "03.htm" << false;
    // The register is emptied after a good run, so 03.htm is accepted only because it is
    // recognised as a page of this program.
    QTest::newRow("a page of this program, register lost") << "unregistered" << "03.htm" << false;
}

// A page replaces a file in imode/ only when an export wrote it: the last register lists it, or
// it is a page of this program. Any other file is refused, naming it, and stays as it was.
void TestImodeRun::foreignFiles()
{
    QFETCH(QString, existing);
    QFETCH(QString, fileName);
    QFETCH(bool, refused);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QString target = imode + fileName;
    QVERIFY(QDir().mkpath(imode));
    if (existing == QLatin1String("notes")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("meine Notizen");
    } else if (existing == QLatin1String("photo")) {
        QVERIFY(writeJpeg(target, 40, 30, Qt::red));
    } else if (existing == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else if (existing == QLatin1String("link")) {
        QVERIFY(QFile::link(m_project->fotos() + QStringLiteral("Urlaub.JPG"), target));
    } else {
        // The own and unregistered rows start from a complete run, which writes 03.htm.
        QCOMPARE(run(settings()).outcome, ExportResult::Completed);
        if (existing == QLatin1String("unregistered"))
            QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Dateien")));
    }
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ?, \"Überschrift\" = 'Neu' WHERE id = '03'"),
                          { fileName }));
    // A folder yields no bytes. For the link, isFile follows the link, so before holds the bytes
    // of the photo it points at.
    const QByteArray before = QFileInfo(target).isFile() ? readFile(target) : QByteArray();
    const ExportResult r = run(settings());
    const QStringList failed = failureLines(r);
    if (!refused) {
        QCOMPARE(r.outcome, ExportResult::Completed);
        QVERIFY(pageText(target).contains(QStringLiteral("<TITLE>Meine Seite: Neu</TITLE>")));
        return;
    }
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(failed.size(), 1);
    // The failure names the page by its new heading and file name, and contains the full target
    // path.
    QVERIFY2(failed.first().startsWith(QStringLiteral("Seite „Neu“ (%1): ").arg(fileName))
                 && failed.first().contains(target),
             qPrintable(failed.first()));
    QCOMPARE(r.pagesWritten, 10);
    // The target keeps its bytes, the link stays a link, and the file gets no register row.
    QCOMPARE(QFileInfo(target).isFile() ? readFile(target) : QByteArray(), before);
    QCOMPARE(QFileInfo(target).isSymLink(), existing == QLatin1String("link"));
    QVERIFY(!registerRows(m_project->exportFolder()).contains(QStringLiteral("1 imode/") + fileName));
}

void TestImodeRun::foreignLogoStays_data()
{
    QTest::addColumn<QString>("history");
    QTest::newRow("the user's picture") << "foreign";
    QTest::newRow("the last run's logo") << "own";
    QTest::newRow("the last run's logo, changed since") << "changed";
}

// The head logo replaces a file of its name in imode/vok only when the last run wrote it and
// it is still as the register lists it (or holds the logo's very bytes); the user's picture
// stays, named in a failure, and is not registered.
void TestImodeRun::foreignLogoStays()
{
    // foreign: the user's file was there before any run. own: the last run's logo. changed: the
    // last run's logo, since overwritten.
    QFETCH(QString, history);
    const QString path = m_project->exportFolder() + QStringLiteral("imode/vok/imodelogo.gif");
    const QByteArray foreign("GIF89a mein Logo");
    SiteSettings s = settings();
    s.imodeKopfTyp = 0;
    s.imodeKopfText = QStringLiteral("Erstes");
    auto writeForeign = [&] {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(foreign);
        QVERIFY(f.flush());
        // An hour ahead, so the modification time cannot match the one the register holds, even
        // within the same second.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    };
    if (history == QLatin1String("foreign")) {
        writeForeign();
    } else {
        QCOMPARE(run(s).outcome, ExportResult::Completed);
        // The first run must have registered the logo, for the own and changed rows to start from
        // it.
        QVERIFY(registerRows(m_project->exportFolder()).contains(QStringLiteral("2 imode/vok/imodelogo.gif")));
        if (history == QLatin1String("changed"))
            writeForeign();
    }
    const QByteArray before = readFile(path);
    // A new head text; for the own row the logo's bytes are expected to change.
    s.imodeKopfText = QStringLiteral("Zweites");
    const ExportResult r = run(s);
    if (history == QLatin1String("own")) {
        QCOMPARE(r.outcome, ExportResult::Completed);
        QVERIFY(readFile(path) != before);
        return;
    }
    // The user's file and the changed logo are both refused: one failure names the path, the bytes
    // stay, and the file loses its register row.
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    const QStringList failed = failureLines(r);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().contains(path), qPrintable(failed.first()));
    QCOMPARE(readFile(path), foreign);
    QVERIFY(!registerRows(m_project->exportFolder()).contains(QStringLiteral("2 imode/vok/imodelogo.gif")));
}

// Page 01's content uses "%1" for the photo folder's file: URL and "%2" for the export folder's. A
// problem naming a file means one message for 01.htm holding that path.
void TestImodeRun::noLocalAddresses_data()
{
    // Content of page 01 ("%1": the address of the photo folder), what the problem line of the
    // page names ("" for none), and a text the page shows in its place.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing picture") << "<img src=\"%1fehlt.jpg\">" << "fehlt.jpg" << "<img>";
    QTest::newRow("missing picture, scheme in capitals") << "<img src=\"FILE://%1fehlt.jpg\">" << "fehlt.jpg"
                                                         << "<img>";
    QTest::newRow("unreadable picture") << "<img alt=\"k\" src=\"%1kaputt.jpg\">" << "kaputt.jpg"
                                        << "<img alt=\"k\">";
    // The popup is dropped without a problem, while the thumbnail inside it becomes the copy
    // vok/urlaub.jpg.
    QTest::newRow("popup to a PNG original")
        << "<a href=\"javascript:popupfenster('%1Bild.png','Gro&szlig;')\"><img src=\"%1Urlaub.JPG\"></a>" << ""
        << "<img src=\"vok/urlaub.jpg\">";
    QTest::newRow("popup to a missing original")
        << "<a href=\"javascript:popupfenster('%1weg.jpg','x')\">gross</a>" << "" << "gross";
    QTest::newRow("print-order link") << "<a href=\"javascript:picturetransfer('%1Urlaub.JPG','4711')\">bestellen</a>"
                                      << "" << "bestellen";
    QTest::newRow("plain link to a local file") << "<a href=\"%1Urlaub.JPG\">Foto</a>" << "Urlaub.JPG" << "Foto";
    // The table is flattened and loses its background address, leaving only the cell's text.
    QTest::newRow("table background") << "<table background=\"%1Urlaub.JPG\"><tr><td>Zelle</td></tr></table>"
                                      << "Urlaub.JPG" << "Zelle<br>";
    QTest::newRow("embedded object") << "<embed src=\"%1film.swf\">" << "film.swf" << "<embed>";
    QTest::newRow("image map area")
        << "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,1,1\" href=\"%1Urlaub.JPG\"></map>"
        << "Urlaub.JPG" << "<area shape=\"rect\" coords=\"0,0,1,1\">";
    // Links within the site stay ("%2": the address of the export folder).
    QTest::newRow("relative link to another page") << "<a href=\"02.htm\">Galerie</a>" << ""
                                                   << "<a href=\"02.htm\">Galerie</a>";
    QTest::newRow("anchor") << "<a href=\"#unten\">unten</a><a name=\"unten\"></a>" << ""
                            << "<a href=\"#unten\">unten</a>";
    QTest::newRow("site-absolute link") << "<a href=\"/impressum.htm\">Impressum</a>" << ""
                                        << "<a href=\"/impressum.htm\">Impressum</a>";
    QTest::newRow("relative link of an image map")
        << "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,1,1\" href=\"team0101.htm\"></map>" << ""
        << "<area shape=\"rect\" coords=\"0,0,1,1\" href=\"team0101.htm\">";
    QTest::newRow("empty link") << "<a href=\"\">hier</a>" << "" << "<a href=\"\">hier</a>";
    // A file: address of a site page becomes a link relative to imode/, with its fragment kept.
    QTest::newRow("file address of a page of the site") << "<a href=\"%2team0101.htm#wir\">Team</a>" << ""
                                                         << "<a href=\"team0101.htm#wir\">Team</a>";
    QTest::newRow("file address of an i-mode page") << "<a href=\"%2imode/02.htm\">Galerie</a>" << ""
                                                    << "<a href=\"02.htm\">Galerie</a>";
    // The file has a page's name but lies in the photo folder, so it is not a site page: the link
    // goes and is reported.
    QTest::newRow("file of a page's name elsewhere") << "<a href=\"%1team0101.htm\">Team</a>" << "team0101.htm"
                                                     << "Team";
}

// No i-mode page carries an address of the user's computer: a picture without an i-mode
// picture stands without its address, a link to a local file that is no page of the site goes,
// and the page and the file are named in the run's problems. Links within the site stay.
void TestImodeRun::noLocalAddresses()
{
    QFETCH(QString, html);
    QFETCH(QString, problem);
    QFETCH(QString, shown);
    const QString fotos = m_project->fotos();
    {
        // Bytes that decode as no picture, for the unreadable-picture row.
        QFile f(fotos + QStringLiteral("kaputt.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    // A transparent PNG that serves as the popup's original.
    QImage png(300, 200, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    QVERIFY(png.save(fotos + QStringLiteral("Bild.png")));
    // Fills in the placeholders before the row's HTML is stored as page 01.
    html.replace(QStringLiteral("%1"), QUrl::fromLocalFile(fotos).toString());
    html.replace(QStringLiteral("%2"), QUrl::fromLocalFile(m_project->exportFolder()).toString());
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '01'"), { html }));
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::Completed);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    // No file in imode/ may contain "file:" in any case, which covers the rows that use capitals.
    for (const QString &name : QDir(imode).entryList(QDir::Files))
        QVERIFY2(!pageText(imode + name).contains(QStringLiteral("file:"), Qt::CaseInsensitive), qPrintable(name));
    const QString page = pageText(imode + QStringLiteral("01.htm"));
    QVERIFY2(page.contains(shown), qPrintable(page));
    QStringList lines;
    // Problems are collected by the page's file name; at most one line per page, naming the full
    // path of each local file.
    for (const ExportProblem &p : r.problems)
        if (p.item == QLatin1String("01.htm"))
            lines << p.message;
    if (problem.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(fotos + problem), qPrintable(lines.first()));
    }
}

// Each form writes a local address as a browser would still read it: through character references,
// tabs or newlines inside the scheme, unquoted attributes, a base href, or CSS url() with quotes,
// spaces or CSS escapes.
void TestImodeRun::noLocalAddressInAnyForm_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("dateiname");
    const QStringList forms {
        "<img src=\"&#102;ile:///etc/passwd\">",
        "<a href=\"file&#58;///etc/\">a</a>",
        "<a href=\"file&colon;///etc/\">a</a>",
        "<a href=\"fi\tle:///etc/\">a</a>",
        "<a href=\"FI\nLE:///etc/\">a</a>",
        "<img src=file:///etc/hosts alt=x>",
        "<a href=file:///etc/hosts>a</a>",
        "<base href=\"file:///etc/\">",
        "<style>p { background: url(file:///etc/x.png) } b { background: url( 'FILE:///etc/y.png' ) }</style>",
        "<div style=\"background: url(fi&#x6c;e:///etc/z.png)\">d</div>",
        "<div style=\"background: url(fi\\6c e:///etc/z.png)\">d</div>",
        "<style>p { background: url('\\66ile:///etc/y.png') }</style>",
    };
    // Each form is tried on a normal page and on a page stored under a .php name, which the run
    // writes as source text.
    for (const QString &form : forms) {
        QTest::addRow("page: %s", qPrintable(form)) << form << QString();
        QTest::addRow("source text page: %s", qPrintable(form)) << form << "seite.php";
    }
}

// However an address of a file of this computer is written, a browser would resolve it; no
// i-mode page keeps one, decided on the page as a browser reads it.
void TestImodeRun::noLocalAddressInAnyForm()
{
    QFETCH(QString, html);
    QFETCH(QString, dateiname);
    // The form sits between two paragraphs. "nachher" must still be in the body text afterwards,
    // to prove that removing the address did not swallow the rest of the page.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ?, dateiname = ? WHERE id = '01'"),
                          { QStringLiteral("<p>vorher</p>") + html + QStringLiteral("<p>nachher</p>"), dateiname }));
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::Completed);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    const QString file = dateiname.isEmpty() ? QStringLiteral("01.htm") : dateiname;
    const HtmlDocument doc(pageText(imode + file));
    QVERIFY(doc.body().textContent().contains(QStringLiteral("nachher")));
    // Every attribute of every element must hold no local address. Style attributes and style
    // elements must also give dropLocalStyleAddresses nothing to drop.
    for (const HtmlDocument::Element &e : doc.elementsByTagName(QStringLiteral("*"))) {
        for (const auto &[name, value] : e.attributes()) {
            // A copy is passed, because dropLocalStyleAddresses works on its argument and value
            // has to stay whole for the failure message.
            QString css = value;
            QVERIFY2(!holdsLocalAddress(value) && (name != QLatin1String("style") || dropLocalStyleAddresses(css).isEmpty()),
                     qPrintable(e.tagName() + u' ' + name + u'=' + value));
        }
        if (QString css = e.textContent(); e.tagName() == QLatin1String("style"))
            QVERIFY2(dropLocalStyleAddresses(css).isEmpty(), qPrintable(e.textContent()));
    }
    // The run must report the page under its file name, with a message that names the /etc/
    // address it took out.
    bool reported = false;
    for (const ExportProblem &p : r.problems)
        reported = reported || (p.item == file && p.message.contains(QLatin1String("/etc/")));
    QVERIFY2(reported, "the address taken out is reported with the page");
}

// The page's body attributes stay on the i-mode page's body; characters beyond the code page
// read as written in an xmp, in a script's name and in a String.raw template; a script's
// "file:" word and a link whose script only holds the word stay.
void TestImodeRun::bodyColoursAndEscapesReadAsWritten()
{
    // The page carries body attributes, an xmp, a script with a non-BMP identifier and a
    // String.raw template, a script string and a javascript: link holding the word "file:", and a
    // noncharacter.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '01'"),
                          { QString::fromUtf8("<body text=\"#112233\" link=\"#0000ff\" onload=\"x()\"><p>b</p>"
                                              "<xmp>☃ <b></xmp><script>var \U0001D4B3 = 1; var r = String.raw`☃\\n`;"
                                              " var w = 'Selected file: ';</script>"
                                              "<a id=\"w\" href=\"javascript:alert('Upload file: CV')\">w</a>"
                                              "<p id=\"n\">a\uFFFEb</p>") }));
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::Completed);
    const QString text = pageText(m_project->exportFolder() + QStringLiteral("imode/01.htm"));
    const HtmlDocument doc(text);
    QCOMPARE(doc.body().attribute(QStringLiteral("text")), QStringLiteral("#112233"));
    QCOMPARE(doc.body().attribute(QStringLiteral("link")), QStringLiteral("#0000ff"));
    QCOMPARE(doc.body().attribute(QStringLiteral("onload")), QStringLiteral("x()"));
    // The xmp becomes a pre with its text escaped, and the snowman, which Windows-1252 cannot
    // hold, becomes a numeric reference.
    QVERIFY2(text.contains(QStringLiteral("<pre>&#9731; &lt;b&gt;</pre>")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("var \\u{1D4B3} = 1;")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("String.raw`${\"\\u2603\"}\\n`")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("var w = 'Selected file: ';")), qPrintable(text));
    QCOMPARE(doc.elementById(QStringLiteral("w")).attribute(QStringLiteral("href")),
             QStringLiteral("javascript:alert('Upload file: CV')"));
    // A noncharacter of the page is written as itself, not as the replacement character.
    QVERIFY2(text.contains(QStringLiteral("a&#65534;b")), qPrintable(text));
}

// A plaintext element runs to the page's end: the page's text, then the i-mode page's own
// markup, never its end tags as text.
void TestImodeRun::plaintextEndsWithThePage()
{
    // A plaintext element turns everything after it into text, so the run must not let its own end
    // tags become part of that text.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '01'"), { QStringLiteral("<plaintext>a <b>") }));
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::Completed);
    const HtmlDocument doc(pageText(m_project->exportFolder() + QStringLiteral("imode/01.htm")));
    const QString text = doc.body().textContent();
    QVERIFY2(text.contains(QStringLiteral("a <b>")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("</")), qPrintable(text));
}

// Page 02 is refused in four ways, or page 01 in one. The paging walk must step over the refused
// page, the hidden 03 and the untyped 04. From 01010101.htm it therefore reaches the external 05,
// whose link is the shop address.
void TestImodeRun::refusedPagesLeftOutOfMenus_data()
{
    // How a page is refused, its heading and the address the other pages would link it by; then
    // a page and where its paging link "nächste Seite" leads round the refused page.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("pagingPage");
    QTest::addColumn<QString>("next");
    // Below 01 and its children come 02, the hidden 03, 04 without a type, the external 05.
    const QString shop = QStringLiteral("http://shop.example.org/");
    // The '*' in "../raus*.htm" is replaced by the ID, giving "../raus02.htm", which is not
    // allowed as a file name.
    QTest::newRow("bad file name") << "name" << "02" << "Galerie" << "../raus02.htm" << "01010101.htm" << shop;
    QTest::newRow("nested too deeply") << "deep" << "02" << "Galerie" << "02.htm" << "01010101.htm" << shop;
    QTest::newRow("page too long") << "long" << "02" << "Galerie" << "02.htm" << "01010101.htm" << shop;
    QTest::newRow("foreign file") << "foreign" << "02" << "Galerie" << "notizen.txt" << "01010101.htm" << shop;
    // The home page leads on to page 01, or to the first entry of the menu.
    QTest::newRow("page 01 refused") << "name" << "01" << "Über uns" << "../raus01.htm" << "index.htm"
                                     << "02.htm";
}

// A page the run does not write is in no menu and no paging link of the other pages; it stays
// in the problems.
void TestImodeRun::refusedPagesLeftOutOfMenus()
{
    QFETCH(QString, refusal);
    QFETCH(QString, id);
    QFETCH(QString, heading);
    QFETCH(QString, address);
    QFETCH(QString, pagingPage);
    QFETCH(QString, next);
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    // The column name is put into the SQL text, while the value and the page ID are bound.
    auto set = [&id](const QString &column, const QVariant &value) {
        return fixture::exec(QStringLiteral("UPDATE Seite SET %1 = ? WHERE id = ?").arg(column), { value, id });
    };
    if (refusal == QLatin1String("name")) {
        QVERIFY(set(QStringLiteral("dateiname"), QStringLiteral("../raus*.htm")));
    } else if (refusal == QLatin1String("deep")) {
        QVERIFY(set(QStringLiteral("html"), QStringLiteral("<div>").repeated(200000)));
    } else if (refusal == QLatin1String("long")) {
        QVERIFY(set(QStringLiteral("html"), QString(PageLimits::maxPageChars + 1, u'x')));
    } else {
        // The foreign case puts the user's notes at the page's new file name, so the page is
        // refused as in foreignFiles.
        QVERIFY(QDir().mkpath(imode));
        QFile f(imode + address);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("meine Notizen");
        f.close();
        QVERIFY(set(QStringLiteral("dateiname"), address));
    }
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(failureLines(r).size(), 1);
    // The one failure names the page by its heading and address, for example "Seite „Galerie“
    // (02.htm): ".
    const QString item = QStringLiteral("Seite „%1“ (%2): ").arg(heading, address);
    QVERIFY2(failureLines(r).first().startsWith(item), qPrintable(failureLines(r).first()));
    QCOMPARE(r.pagesWritten, 10);
    // No written page shows the refused page's heading, or its address between single quotes as
    // links are written.
    for (const QString &page : r.writtenFiles) {
        const QString text = pageText(page);
        QVERIFY2(!text.contains(heading), qPrintable(page));
        QVERIFY2(!text.contains(QStringLiteral("'") + address + QStringLiteral("'")), qPrintable(page));
    }
    // The next target of the chosen page goes round the refused page.
    QCOMPARE(pagingLinks(pageText(imode + pagingPage)).second, next);
}


// While one i-mode run writes into imode/, a second one is refused at once and changes
// nothing; the first ends whole.
void TestImodeRun::secondRunIsRefused()
{
    // A first complete run leaves the site whose snapshot the second run must not change.
    const QString site = m_project->exportFolder();
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    ImodeRequest request;
    request.settings = settings();
    ImodeExportJob first(request);
    bool tried = false;
    ExportResult second;
    QStringList changed;
    // The job calls this while it runs. The tried flag makes the nested run happen only once, even
    // though the hook may be called many times.
    first.setYield([&] {
        if (tried)
            return;
        tried = true;
        const QHash<QString, QByteArray> before = fixture::snapshot(site);
        SiteSettings other = settings();
        other.imodeKopfText = QStringLiteral("Zweiter Lauf");
        // This run starts while the first holds the lock on imode/, so it must stop at once with
        // FolderBusy.
        second = run(other);
        changed = fixture::snapshotDifference(before, fixture::snapshot(site));
    });
    QCOMPARE(first.run().outcome, ExportResult::Completed);
    QVERIFY(tried);
    // One failure line, no change to the site, and the first run ends complete without the second
    // run's head text.
    QCOMPARE(second.outcome, ExportResult::FolderBusy);
    QCOMPARE(fixture::failureLines(second).size(), 1);
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
    QVERIFY(!fixture::readFile(site + QStringLiteral("imode/index.htm")).contains("Zweiter Lauf"));
}

// The answer queued for the prompter. MsgBox::None stands for a box that could not be shown, and
// counts as a no.
void TestImodeRun::runWithoutALockOnlyWhenTheUserSaysSo_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("runs");
    QTest::newRow("yes") << int(MsgBox::Yes) << true;
    QTest::newRow("no") << int(MsgBox::No) << false;
    QTest::newRow("no box could be shown") << int(MsgBox::None) << false;
}

// Where imode/ cannot be locked at all, the run asks first and writes only on a yes.
void TestImodeRun::runWithoutALockOnlyWhenTheUserSaysSo()
{
    QFETCH(int, answer);
    QFETCH(bool, runs);
    const QString site = m_project->exportFolder();
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    const QHash<QString, QByteArray> before = fixture::snapshot(site);
    SiteSettings other = settings();
    other.imodeKopfText = QStringLiteral("Ohne Sperre");
    // Makes imode/ impossible to lock for this one run; cleanup() also resets this in case a check
    // fails first.
    FolderLock::setUnavailableForTests(true);
    // Clears boxes left by the first run and queues one answer, so the check below counts only
    // this run's box.
    m_prompter->boxes.clear();
    m_prompter->answers << answer;
    const ExportResult r = run(other);
    FolderLock::setUnavailableForTests(false);
    QCOMPARE(m_prompter->boxes.size(), 1);
    // The box names imode/ in the platform's path form.
    QVERIFY2(m_prompter->boxes.first().text.contains(QDir::toNativeSeparators(site + QStringLiteral("imode/"))),
             qPrintable(m_prompter->boxes.first().text));
    // Only a yes runs: the page gets the new head text. Any other answer gives FolderNotLocked and
    // leaves the site as it was.
    QCOMPARE(r.outcome, runs ? ExportResult::Completed : ExportResult::FolderNotLocked);
    QCOMPARE(fixture::readFile(site + QStringLiteral("imode/index.htm")).contains("Ohne Sperre"), runs);
    if (!runs) {
        const QStringList changed = fixture::snapshotDifference(before, fixture::snapshot(site));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
    }
}

// One row per kind of damage the fixture can apply to the project file.
void TestImodeRun::damagedProjectIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    for (const QString &damage : fixture::damageKinds())
        QTest::newRow(qPrintable(damage)) << damage;
}

// A damaged project gives no i-mode site: the run fails with a message, and neither the
// folder nor the project file changes.
void TestImodeRun::damagedProjectIsRefused()
{
    QFETCH(QString, damage);
    const QString site = m_project->exportFolder();
    // The good run first, so there is a site whose snapshot can be compared.
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    const QHash<QString, QByteArray> before = fixture::snapshot(site);
    QVERIFY(fixture::damageProject(dbProjektPfad(), damage));
    // Read after the damage, to prove that the refused run neither changes nor repairs the project
    // file.
    const QByteArray projectBefore = fixture::readFile(dbProjektPfad());
    const ExportResult r = run(settings());
    QCOMPARE(r.outcome, ExportResult::ProjectDamaged);
    QVERIFY(!r.registerWritten);
    QCOMPARE(r.pagesWritten, 0);
    const QStringList differing = fixture::snapshotDifference(before, fixture::snapshot(site));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    QVERIFY(fixture::readFile(dbProjektPfad()) == projectBefore);
}

// An empty link with swap means the export folder itself, since cleanPath drops the trailing
// separator.
void TestImodeRun::linksNeverLeadAWriteOutside_data()
{
    QTest::addColumn<QString>("link"); // relative to the export folder
    QTest::addColumn<bool>("swap");    // swapped in at the run's first write
    QTest::newRow("link at imode") << "imode" << false;
    QTest::newRow("link at imode/vok") << "imode/vok" << false;
    QTest::newRow("imode swapped during the run") << "imode" << true;
    QTest::newRow("imode/vok swapped during the run") << "imode/vok" << true;
    // A page named like the open project, whose folder a link at imode leads to.
    QTest::newRow("link at imode to the project's folder") << "imode" << false;
    QTest::newRow("export folder swapped during the run") << "" << true;
}

// A link at imode or imode/vok never leads a write elsewhere: one placed there is refused with
// a failure that names it; one swapped in while the run writes changes nothing outside.
void TestImodeRun::linksNeverLeadAWriteOutside()
{
    QFETCH(QString, link);
    QFETCH(bool, swap);
    const QString site = m_project->exportFolder();
    const QString path = QDir::cleanPath(site + link);
    // Only the row whose tag holds "project" points the link at the project's root and names page
    // 03 projekt.db, so a write through the link would hit the project database.
    const bool toProject = QByteArray(QTest::currentDataTag()).contains("project");
    const QString outside = toProject ? m_project->root() + QLatin1Char('/') : m_env->path() + QStringLiteral("/draussen/");
    QVERIFY(QDir().mkpath(outside));
    if (toProject) {
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'projekt.db' WHERE id = '03'")));
    } else {
        QFile own(outside + QStringLiteral("eigen.txt"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("meins");
    }
    // The outside folder's contents before the run; no run may change them.
    const QHash<QString, QByteArray> outsideBefore = snapshot(outside);
    std::atomic<bool> swapped { false };
    if (swap) {
        QVERIFY(QDir().mkpath(site + QStringLiteral("imode/vok")));
        // At the first write the real folder is moved to ".alt" and a link to outside is put at
        // its name. exchange() makes this happen only once, and returning 0 lets every write go
        // on.
        FileBatch::setWriteFault([&swapped, path, outside](const QString &) {
            if (!swapped.exchange(true))
                QFile::rename(path, path + QStringLiteral(".alt")) && QFile::link(outside, path);
            return 0;
        });
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(outside, path));
    }
    const ExportResult r = run(settings());
    FileBatch::setWriteFault({});
    const QStringList changed = fixture::snapshotDifference(outsideBefore, snapshot(outside));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
    // The swapped cases only need nothing changed outside, and the run's files found in the moved
    // folder.
    if (swap) {
        QVERIFY(swapped.load());
        QVERIFY(!filesBelow(path + QStringLiteral(".alt/")).isEmpty());
        return;
    }
    // A link in place before the run is refused: the run does not complete, and a failure names
    // the link's path followed by a space.
    QVERIFY(r.outcome != ExportResult::Completed);
    const QString failures = failureLines(r).join(u'\n');
    QVERIFY2(failures.contains(QDir::toNativeSeparators(path) + QLatin1Char(' ')), qPrintable(failures));
}

// A named pipe put at the file of a deleted page makes no run wait: the run completes and
// leaves it where it is.
void TestImodeRun::namedPipeAtLeftoverNameBlocksNoRun()
{
    const QString imode = m_project->exportFolder() + QStringLiteral("imode/");
    // A complete run writes 07.htm. Page 07 is then deleted, its file replaced by a FIFO, and the
    // fake clock moved on.
    QCOMPARE(run(settings()).outcome, ExportResult::Completed);
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '07'")));
    const QString pipe = imode + QStringLiteral("07.htm");
    QVERIFY(QFile::remove(pipe));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    m_clock->advance(60000);

    // A run that waits on the pipe is let go after a generous bound, and fails.
    ExportResult r;
    // runsWithoutWaitingOn fails if the run blocks on the pipe. The run must also complete.
    QVERIFY2(fixture::runsWithoutWaitingOn(pipe, [&] { r = run(settings()); }), "the run waited on the named pipe");
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failureLines(r).join(u'\n')));
    struct stat st;
    // lstat does not follow links, so this checks that the pipe itself is still at its path.
    QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// Creates the application object that the test needs and runs every private slot.
QTEST_MAIN(TestImodeRun)
#include "tst_imoderun.moc"
