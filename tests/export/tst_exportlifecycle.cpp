// The export folder over a project's life: pages deleted, renamed, moved and saved in another
// time zone between runs of all pages and of changed pages only. After each run the folder
// holds what the current pages make, as a fresh export of all pages into an empty folder does,
// in the standard layout and every template layout.

#include "exportfixture.h"
#include "exportjob.h"
#include "fileownership.h"
#include "folderrecord.h"
#include "pages.h"
#include "sitesettings.h"

#include <QtTest>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <ctime>

#include <sys/stat.h>

namespace {

using fixture::readFile;

QStringList failures(const ExportResult &r) { return fixture::failureLines(r); }
using fixture::layoutEntries;

QStringList warnings(const ExportResult &r)
{
    QStringList out;
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Warning)
            out << p.text();
    return out;
}

// The files directly in folder (not below it) with their bytes; the folder's own record of what
// the runs wrote there, which names that folder, is no file of the site.
QHash<QString, QByteArray> topFiles(const QString &folder)
{
    QHash<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name != FolderRecord::fileName())
            out.insert(name, readFile(folder + name));
    return out;
}

void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestExportLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void folderHoldsWhatThePagesMake_data();
    void folderHoldsWhatThePagesMake();
    void pageSavedAfterAZoneChangeIsExported_data();
    void pageSavedAfterAZoneChangeIsExported();
    void siteStaysInStepOverItsLife_data();
    void siteStaysInStepOverItsLife();
    void changedRunWritesEveryPageWhenTheFolderMayDiffer_data();
    void changedRunWritesEveryPageWhenTheFolderMayDiffer();
    void previousReleaseKnowsThePages_data();
    void previousReleaseKnowsThePages();
    void pageFileOfAnyLetterCaseStays_data();
    void pageFileOfAnyLetterCaseStays();
    void specialFileAtLeftoverNameBlocksNoRun_data();
    void specialFileAtLeftoverNameBlocksNoRun();

private:
    ExportRequest request(const QString &layout, ExportRequest::Mode mode, const QString &folder) const;
    // A run; fails the test when it did not complete.
    ExportResult run(const QString &layout, ExportRequest::Mode mode, const QString &folder) const;

    // The top files of a fresh export of all pages into an empty folder of that name.
    QHash<QString, QByteArray> freshExport(const QString &layout, const QString &name) const;

    std::unique_ptr<fixture::Session> m_session;
};

void TestExportLifecycle::init()
{
    m_session = std::make_unique<fixture::Session>();
    QVERIFY(m_session->ready());
}

void TestExportLifecycle::cleanup()
{
    qunsetenv("TZ");
    tzset();
    m_session.reset();
}

ExportRequest TestExportLifecycle::request(const QString &layout, ExportRequest::Mode mode, const QString &folder) const
{
    ExportRequest r = m_session->project.request(mode);
    r.settings.grundlayout = layout;
    r.layoutEntry = layout;
    r.layoutIndex = baseLayoutIndex(layout);
    r.exportFolder = folder;
    r.settings.exportpfad = folder;
    return r;
}

ExportResult TestExportLifecycle::run(const QString &layout, ExportRequest::Mode mode, const QString &folder) const
{
    ExportJob job(request(layout, mode, folder));
    return job.run();
}

void TestExportLifecycle::folderHoldsWhatThePagesMake_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changedOnly");
    for (const QString &layout : layoutEntries())
        for (const char *change : { "page deleted", "file renamed", "pages moved", "heading renamed", "page added" })
            for (const bool changedOnly : { false, true })
                QTest::addRow("%s, %s, %s", qPrintable(layout), change, changedOnly ? "changed pages" : "all pages")
                    << layout << QString::fromLatin1(change) << changedOnly;
}

// After a change of the tree, a run (of all pages, or of changed pages only) leaves the export
// folder with exactly the pages a fresh export of all pages makes, byte for byte: the files of
// deleted and renamed pages are gone, every menu leads to the page it names; the user's own
// files stay. A second run of changed pages then writes only what changed.
void TestExportLifecycle::folderHoldsWhatThePagesMake()
{
    QFETCH(QString, layout);
    QFETCH(QString, change);
    QFETCH(bool, changedOnly);
    const QString site = m_session->project.exportFolder();
    const auto whole = ExportRequest::Mode::WholeSite;
    const auto changed = ExportRequest::Mode::ChangedPages;
    m_session->clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    {
        const ExportResult first = run(layout, whole, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QHash<QString, QByteArray> before = topFiles(site);
    // The user's own file in the folder.
    {
        QFile own(site + QStringLiteral("eigen.htm"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<p>meine Seite</p>");
    }

    QHash<QString, QByteArray> userFiles { { QStringLiteral("eigen.htm"), QByteArray("<p>meine Seite</p>") } };
    if (change == QLatin1String("page deleted")) {
        // Page 02 goes; the pages after it move up one place each.
        m_session->prompter.answers << MsgBox::Yes;
        QCOMPARE(DelPage(QStringLiteral("@02"), QStringLiteral("Galerie")), DeleteOutcome::Deleted);
    } else if (change == QLatin1String("file renamed")) {
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'galerie.htm' WHERE id = '02'")));
        // The old file of a renamed page that the user edited since is the user's: it stays.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'kontakt2.php' WHERE id = '06'")));
        QString old;
        for (const QString &name : before.keys())
            if (name.contains(QLatin1String("kontakt"), Qt::CaseInsensitive))
                old = name;
        QVERIFY(!old.isEmpty());
        QFile edited(site + old);
        QVERIFY(edited.open(QIODevice::Append));
        edited.write("<p>von Hand ergänzt</p>");
        edited.close();
        userFiles.insert(old, readFile(site + old));
    } else if (change == QLatin1String("pages moved")) {
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = 'M02' WHERE id = '02'")));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = '02' WHERE id = '03'")));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = '03' WHERE id = 'M02'")));
    } else if (change == QLatin1String("heading renamed")) {
        // Only the heading changes; the page's own time moves as a save moves it.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET \"Überschrift\" = 'Bilder', changingdate = ? WHERE id = '02'"),
                              { dbDateText(QDateTime(QDate(2024, 5, 2), QTime(9, 0))) }));
    } else if (change == QLatin1String("page added")) {
        QVERIFY(fixture::addPage({ "08", "Neu", QStringLiteral("<p>neu</p>"), 1, QVariant(), QVariant(),
                                   QDateTime(QDate(2024, 5, 2), QTime(9, 0)) }));
    }
    m_session->clock.setNow(QDateTime(QDate(2024, 5, 3), QTime(12, 0)));

    const ExportResult second = run(layout, changedOnly ? changed : whole, site);
    QVERIFY2(second.outcome == ExportResult::Completed, qPrintable(failures(second).join(u'\n')));

    // What a fresh export of the current pages makes.
    const QString fresh = m_session->project.root() + QStringLiteral("/frisch/");
    QVERIFY(QDir().mkpath(fresh + QStringLiteral("vok")));
    QVERIFY(QFile::copy(site + QStringLiteral("vok/bild1.jpg"), fresh + QStringLiteral("vok/bild1.jpg")));
    {
        const ExportResult r = run(layout, whole, fresh);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    }
    QHash<QString, QByteArray> expected = topFiles(fresh);
    expected.insert(userFiles);
    const QHash<QString, QByteArray> actual = topFiles(site);
    const QStringList differ = fixture::snapshotDifference(expected, actual);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
    // A run of changed pages says in one line that it wrote every page.
    if (changedOnly)
        QVERIFY2(warnings(second).join(u'\n').contains(QStringLiteral("Seiten verschoben, gelöscht, umbenannt")),
                 qPrintable(warnings(second).join(u'\n')));
    // The register lists none of the files that went.
    const QStringList rows = fixture::registerRows(site);
    for (const QString &name : before.keys())
        if (!actual.contains(name))
            QVERIFY2(!rows.contains(QStringLiteral("1 ") + name), qPrintable(name));
    for (const QString &name : userFiles.keys())
        QVERIFY2(!rows.contains(QStringLiteral("1 ") + name), qPrintable(name));

    // The last complete run went into the fresh folder: a run of changed pages into the site
    // cannot know what the site missed since, writes every page and says so.
    m_session->clock.setNow(QDateTime(QDate(2024, 5, 4), QTime(11, 0)));
    const ExportResult back = run(layout, changed, site);
    QVERIFY2(back.outcome == ExportResult::Completed, qPrintable(failures(back).join(u'\n')));
    QCOMPARE(back.pagesWritten, second.pagesWritten);
    QVERIFY2(warnings(back).join(u'\n').contains(QStringLiteral("ging nicht in diesen Exportordner")),
             qPrintable(warnings(back).join(u'\n')));

    // Nothing changed since: a run of changed pages writes the home page alone, and says nothing
    // of the tree.
    m_session->clock.setNow(QDateTime(QDate(2024, 5, 4), QTime(12, 0)));
    const ExportResult third = run(layout, changed, site);
    QVERIFY2(third.outcome == ExportResult::Completed, qPrintable(failures(third).join(u'\n')));
    QCOMPARE(third.pagesWritten, 1);
    QVERIFY2(warnings(third).isEmpty(), qPrintable(warnings(third).join(u'\n')));
    QStringList names = topFiles(site).keys(), expectedNames = expected.keys();
    names.sort();
    expectedNames.sort();
    QCOMPARE(names, expectedNames);
}

void TestExportLifecycle::pageSavedAfterAZoneChangeIsExported_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("withoutZone");
    for (const QString &layout : layoutEntries()) {
        QTest::addRow("%s, saved in the west", qPrintable(layout)) << layout << false;
        QTest::addRow("%s, saved by an earlier version, run in the east", qPrintable(layout)) << layout << true;
    }
}

// A page saved an hour after the last export, but after the computer's zone moved six hours
// west (travel), is written by the next run of changed pages; so is one an earlier version
// saved then as a local time without zone, when the run goes in a zone further east.
void TestExportLifecycle::pageSavedAfterAZoneChangeIsExported()
{
    QFETCH(QString, layout);
    QFETCH(bool, withoutZone);
    const QString site = m_session->project.exportFolder();
    setZone("Europe/Berlin");
    const qint64 exported = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(exported));
    {
        const ExportResult first = run(layout, ExportRequest::Mode::WholeSite, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    if (withoutZone) {
        // Saved in Berlin at 13:00 (11:00 UTC) by an earlier version; read in Tokyo, that
        // local time would be 04:00 UTC, before the export.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>auf Reisen bearbeitet</p>', "
                                             "changingdate = '2024-05-01T13:00:00' WHERE id = '02'")));
        setZone("Asia/Tokyo");
    } else {
        setZone("America/New_York");
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(exported + 3600));
        std::optional<PageRecord> page = readPage(QStringLiteral("02"));
        QVERIFY(page);
        page->html = page->html.value_or(QString()) + QStringLiteral("<p>auf Reisen bearbeitet</p>");
        QCOMPARE(writePage(*page), PageWriteResult::Written);
    }

    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(exported + 7200));
    const ExportResult r = run(layout, ExportRequest::Mode::ChangedPages, site);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QCOMPARE(r.pagesWritten, 2); // the home page and page 02
    bool found = false;
    for (const QString &path : r.writtenFiles)
        found = found || readFile(path).contains("auf Reisen bearbeitet");
    QVERIFY2(found, qPrintable(r.writtenFiles.join(u'\n')));
}

QHash<QString, QByteArray> TestExportLifecycle::freshExport(const QString &layout, const QString &name) const
{
    const QString fresh = m_session->project.root() + u'/' + name + u'/';
    if (!QDir().mkpath(fresh + QStringLiteral("vok")))
        return {};
    fixture::writePicture(fresh + QStringLiteral("vok/bild1.jpg"), Qt::red);
    const ExportResult r = run(layout, ExportRequest::Mode::WholeSite, fresh);
    if (r.outcome != ExportResult::Completed)
        qWarning("%s", qPrintable(failures(r).join(u'\n')));
    return topFiles(fresh);
}

namespace {

// Closes the open project, moves its file to path and opens it there.
bool moveProject(const QString &from, const QString &to)
{
    closeProjectDb();
    if (!QFile::rename(from, to))
        return false;
    ProjectOpenError error;
    return openProjectDb(to, &error);
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

void TestExportLifecycle::siteStaysInStepOverItsLife_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("story");
    for (const QString &layout : layoutEntries())
        for (const char *story : { "moved with the project", "folder shared with another project",
                                   "previous release, zone changed", "second export folder",
                                   "second folder away and back", "project file copied for a second site" })
            QTest::addRow("%s, %s", qPrintable(layout), story) << layout << QString::fromLatin1(story);
}

// Over a project's life (its folder moved with it, a second project or a second export folder
// beside it, an upgrade from the previous release and a journey), pages are deleted and renamed
// between runs of changed pages and of all pages: after each run the export folder holds what
// the current pages make and the user's own files, and no other folder or project loses a file.
void TestExportLifecycle::siteStaysInStepOverItsLife()
{
    QFETCH(QString, layout);
    QFETCH(QString, story);
    const auto whole = ExportRequest::Mode::WholeSite;
    const auto changed = ExportRequest::Mode::ChangedPages;
    const QString root = m_session->project.root() + u'/';
    QString site = m_session->project.exportFolder();
    setZone("Europe/Berlin");
    const qint64 start = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start));
    {
        const ExportResult first = run(layout, whole, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    QHash<QString, QByteArray> userFiles { { QStringLiteral("eigen.htm"), QByteArray("<p>meine Seite</p>") } };
    QVERIFY(writeText(site + QStringLiteral("eigen.htm"), userFiles.value(QStringLiteral("eigen.htm"))));
    // Files elsewhere that must stay as they are.
    QString otherFolder;
    bool away = false; // the other folder is away while the site is written
    QHash<QString, QByteArray> otherFiles;
    auto deleteAndRename = [&] {
        m_session->prompter.answers << MsgBox::Yes;
        QCOMPARE(DelPage(QStringLiteral("@02"), QStringLiteral("Galerie")), DeleteOutcome::Deleted);
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'kontakt2.php' WHERE dateiname = 'kontakt.php'")));
    };

    if (story == QLatin1String("moved with the project")) {
        // The project and its folder move into another folder, under other names.
        const QString place = root + QStringLiteral("umgezogen/");
        QVERIFY(QDir().mkpath(place));
        QVERIFY(moveProject(root + QStringLiteral("projekt.db"), place + QStringLiteral("projekt.db")));
        QVERIFY(QDir().rename(site, place + QStringLiteral("seiten")));
        site = place + QStringLiteral("seiten/");
        deleteAndRename();
    } else if (story == QLatin1String("folder shared with another project")) {
        // Project B writes into the same folder: a page of its own, and one whose file is one of
        // A's pages (refused), both deleted later.
        otherFiles = topFiles(site);
        otherFiles.remove(QStringLiteral("eigen.htm"));
        const QString a = root + QStringLiteral("projekt.db");
        const QString b = root + QStringLiteral("b.db");
        closeProjectDb();
        QVERIFY(QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), b));
        QVERIFY(QFile::setPermissions(b, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(openProjectDb(b));
        QVERIFY(writeSetting(QStringLiteral("projektkennung"), QStringLiteral("00000000-0000-4000-8000-0000000000b2")));
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite")));
        const QDateTime t = QDateTime::fromSecsSinceEpoch(start - 3600);
        QVERIFY(fixture::addPage({ "00", "B", QStringLiteral("<p>B</p>"), 1, "b-start.htm", QVariant(), t }));
        QVERIFY(fixture::addPage({ "01", "B eins", QStringLiteral("<p>B1</p>"), 1, "b-eins.htm", QVariant(), t }));
        QVERIFY(fixture::addPage({ "02", "B zwei", QStringLiteral("<p>B2</p>"), 1, "b-zwei.htm", QVariant(), t }));
        QVERIFY(fixture::addPage({ "03", "Wie A", QStringLiteral("<p>B3</p>"), 1, "kontakt.php", QVariant(), t }));
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 600));
        const ExportResult rb = run(layout, whole, site);
        QVERIFY2(failures(rb).join(u'\n').contains(QStringLiteral("kontakt.php")), qPrintable(failures(rb).join(u'\n')));
        QCOMPARE(readFile(site + QStringLiteral("kontakt.php")), otherFiles.value(QStringLiteral("kontakt.php")));
        // B's pages go, and B runs of changed pages, then of all pages.
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id IN ('02', '03')")));
        for (const auto mode : { changed, whole }) {
            m_session->clock.setNow(m_session->clock.now().addSecs(600));
            run(layout, mode, site);
        }
        QVERIFY(!QFile::exists(site + QStringLiteral("b-zwei.htm")));
        for (auto it = otherFiles.cbegin(); it != otherFiles.cend(); ++it)
            QVERIFY2(readFile(site + it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(readFile(site + QStringLiteral("eigen.htm")), userFiles.value(QStringLiteral("eigen.htm")));
        // B's pages are B's from now on, for A.
        const QHash<QString, QByteArray> bFiles = topFiles(site);
        for (auto it = bFiles.cbegin(); it != bFiles.cend(); ++it)
            if (!otherFiles.contains(it.key()) && it.key() != QLatin1String("eigen.htm"))
                userFiles.insert(it.key(), it.value());
        QVERIFY(userFiles.contains(QStringLiteral("b-eins.htm")));
        closeProjectDb();
        QVERIFY(openProjectDb(a));
        otherFiles.clear();
        deleteAndRename();
    } else if (story == QLatin1String("previous release, zone changed")) {
        QVERIFY(fixture::makePreviousRelease(site));
        deleteAndRename();
        // A journey west; a page saved there an hour after the last export.
        setZone("America/New_York");
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 3600));
        std::optional<PageRecord> page = readPage(QStringLiteral("03"));
        QVERIFY(page);
        page->html = page->html.value_or(QString()) + QStringLiteral("<p>auf Reisen bearbeitet</p>");
        QCOMPARE(writePage(*page), PageWriteResult::Written);
    } else if (story == QLatin1String("project file copied for a second site")) {
        // A copy of the project file starts a second site: its own identity from its first run
        // on, and, exported into the original's folder, it replaces and removes none of the
        // original's files.
        otherFiles = topFiles(site);
        otherFiles.remove(QStringLiteral("eigen.htm"));
        const QString original = root + QStringLiteral("projekt.db");
        const QString copy = root + QStringLiteral("zweite-seite.db");
        closeProjectDb();
        QVERIFY(QFile::copy(original, copy));
        QVERIFY(openProjectDb(copy));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>die Kopie</p>'")));
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '07'")));
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 600));
        run(layout, whole, site);
        QVERIFY(projectIdentity() != QLatin1String(fixture::Project::kIdentity));
        for (auto it = otherFiles.cbegin(); it != otherFiles.cend(); ++it)
            QVERIFY2(readFile(site + it.key()) == it.value(), qPrintable(it.key()));
        closeProjectDb();
        QVERIFY(openProjectDb(original));
        QCOMPARE(projectIdentity(), QLatin1String(fixture::Project::kIdentity));
        otherFiles.clear();
        deleteAndRename();
    } else if (story == QLatin1String("second folder away and back")) {
        // A second folder with a page more; the user copies that page's file into the first
        // folder, where it is the user's. Then the page goes, and the second folder is away
        // (unplugged) while the first is written: it keeps its rows, and once back, a run there
        // removes the page's file.
        otherFolder = root + QStringLiteral("zweit/");
        QVERIFY(QDir().mkpath(otherFolder + QStringLiteral("vok")));
        QVERIFY(fixture::writePicture(otherFolder + QStringLiteral("vok/bild1.jpg"), Qt::red));
        QVERIFY(fixture::addPage({ "08", "Extra", QStringLiteral("<p>extra</p>"), 1, "extra.htm", QVariant(),
                                   QDateTime::fromSecsSinceEpoch(start + 300) }));
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 600));
        const ExportResult r = run(layout, whole, otherFolder);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        userFiles.insert(QStringLiteral("extra.htm"), readFile(otherFolder + QStringLiteral("extra.htm")));
        QVERIFY(writeText(site + QStringLiteral("extra.htm"), userFiles.value(QStringLiteral("extra.htm"))));
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '08'")));
        deleteAndRename();
        QVERIFY(QDir().rename(otherFolder, root + QStringLiteral("zweit-weg")));
        away = true;
    } else if (story == QLatin1String("second export folder")) {
        // A second folder, written after the first one with a page more; the first keeps its
        // rows. The user copies that page's file into the first folder: there it is the user's.
        otherFolder = root + QStringLiteral("zweit/");
        QVERIFY(QDir().mkpath(otherFolder + QStringLiteral("vok")));
        QVERIFY(fixture::writePicture(otherFolder + QStringLiteral("vok/bild1.jpg"), Qt::red));
        QVERIFY(fixture::addPage({ "08", "Extra", QStringLiteral("<p>extra</p>"), 1, "extra.htm", QVariant(),
                                   QDateTime::fromSecsSinceEpoch(start + 300) }));
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 600));
        const ExportResult r = run(layout, whole, otherFolder);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        otherFiles = topFiles(otherFolder);
        QVERIFY(otherFiles.contains(QStringLiteral("extra.htm")));
        userFiles.insert(QStringLiteral("extra.htm"), otherFiles.value(QStringLiteral("extra.htm")));
        QVERIFY(writeText(site + QStringLiteral("extra.htm"), userFiles.value(QStringLiteral("extra.htm"))));
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '08'")));
        deleteAndRename();
    }

    // A run of changed pages, then one of all pages: each leaves the folder as a fresh export
    // of the current pages leaves an empty one, with the user's files beside them.
    int step = 0;
    for (const auto mode : { changed, whole }) {
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 7200 + 600 * step));
        const ExportResult r = run(layout, mode, site);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        QHash<QString, QByteArray> expected = freshExport(layout, QStringLiteral("frisch%1").arg(step++));
        QVERIFY(!expected.isEmpty());
        // Where nothing proves the files of the pages deleted before the run its own (the folder's
        // record names another place, or the previous release wrote them), they stay, named; so
        // is a copy of a page of the project the user put there. No file of the site is named.
        const QStringList named = fixture::namedLeftovers(r);
        for (const QString &name : named)
            QVERIFY2(!expected.contains(name), qPrintable(name));
        expected.insert(userFiles);
        QHash<QString, QByteArray> actual = topFiles(site);
        for (const QString &name : named)
            if (!expected.contains(name))
                actual.remove(name);
        const QStringList differ = fixture::snapshotDifference(expected, actual);
        QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("%1 pages: ").arg(mode == changed ? "changed" : "all")
                                              + differ.join(u'\n')));
        if (!otherFolder.isEmpty() && !away) {
            const QStringList others = fixture::snapshotDifference(otherFiles, topFiles(otherFolder));
            QVERIFY2(others.isEmpty(), qPrintable(others.join(u'\n')));
        }
    }
    if (away)
        QVERIFY(QDir().rename(root + QStringLiteral("zweit-weg"), otherFolder));
    // The second folder, once written again, holds the current pages too, whichever kind of
    // run writes it.
    if (!otherFolder.isEmpty()) {
        m_session->clock.setNow(m_session->clock.now().addSecs(600));
        const ExportResult r = run(layout, changed, otherFolder);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        const QStringList differ = fixture::snapshotDifference(freshExport(layout, QStringLiteral("frisch9")), topFiles(otherFolder));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
    }
}

void TestExportLifecycle::changedRunWritesEveryPageWhenTheFolderMayDiffer_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("story");
    for (const QString &layout : layoutEntries().mid(0, 2))
        for (const char *story : { "last export in the future", "last export without zone, zone changed",
                                   "unchanged pages gone from the folder", "backup of the project restored" })
            QTest::addRow("%s, %s", qPrintable(layout), story) << layout << QString::fromLatin1(story);
}

// Where the time of the last export cannot tell which pages the folder lacks (a clock that ran
// ahead once, a time an earlier version kept without zone, read in another zone, pages gone
// from the folder, a backup of the project restored after later runs), a run of changed pages
// writes every page, says why, and leaves the folder as a fresh export of the current pages.
void TestExportLifecycle::changedRunWritesEveryPageWhenTheFolderMayDiffer()
{
    QFETCH(QString, layout);
    QFETCH(QString, story);
    const QString site = m_session->project.exportFolder();
    const QString root = m_session->project.root() + u'/';
    setZone("Europe/Berlin");
    const qint64 start = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start));
    {
        const ExportResult first = run(layout, ExportRequest::Mode::WholeSite, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    auto edit = [](const QString &id, const QString &text) {
        std::optional<PageRecord> page = readPage(id);
        QVERIFY(page);
        page->html = page->html.value_or(QString()) + text;
        QCOMPARE(writePage(*page), PageWriteResult::Written);
    };
    if (story == QLatin1String("last export in the future")) {
        QVERIFY(writeSetting(QStringLiteral("lastgendate"), dbDateText(QDateTime::fromSecsSinceEpoch(start + 86400))));
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 3600));
        edit(QStringLiteral("02"), QStringLiteral("<p>nach dem Export</p>"));
    } else if (story == QLatin1String("last export without zone, zone changed")) {
        // As the previous release kept it: the local time of that moment, without zone.
        QVERIFY(writeSetting(QStringLiteral("lastgendate"), QDateTime::fromSecsSinceEpoch(start).toLocalTime().toString(
                                                                QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
        setZone("America/New_York");
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 3600));
        edit(QStringLiteral("02"), QStringLiteral("<p>auf Reisen</p>"));
    } else if (story == QLatin1String("unchanged pages gone from the folder")) {
        QVERIFY(QFile::remove(site + QStringLiteral("03.htm")));
        QVERIFY(QFile::remove(site + QStringLiteral("team0101.htm")));
    } else if (story == QLatin1String("backup of the project restored")) {
        const QString project = root + QStringLiteral("projekt.db");
        const QString backup = root + QStringLiteral("sicherung.db");
        QVERIFY(QFile::copy(project, backup));
        // After the backup: a page edited, a page added, both exported.
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 3600));
        edit(QStringLiteral("02"), QStringLiteral("<p>nach der Sicherung</p>"));
        QVERIFY(fixture::addPage({ "08", "Neu", QStringLiteral("<p>neu</p>"), 1, "neu.htm", QVariant(),
                                   QDateTime::fromSecsSinceEpoch(start + 3600) }));
        m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(start + 7200));
        const ExportResult later = run(layout, ExportRequest::Mode::WholeSite, site);
        QVERIFY2(later.outcome == ExportResult::Completed, qPrintable(failures(later).join(u'\n')));
        QVERIFY(QFile::exists(site + QStringLiteral("neu.htm")));
        // The backup comes back in the project's place.
        closeProjectDb();
        QVERIFY(QFile::remove(project));
        QVERIFY(QFile::copy(backup, project));
        QVERIFY(openProjectDb(project));
    }
    m_session->clock.setNow(m_session->clock.now().addSecs(3600));
    const ExportResult r = run(layout, ExportRequest::Mode::ChangedPages, site);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QCOMPARE(r.pagesWritten, int(allPages(PageRead::Outline).size()));
    QVERIFY2(warnings(r).join(u'\n').contains(QStringLiteral("alle Seiten")), qPrintable(warnings(r).join(u'\n')));
    // After a backup of the project was restored, the register does not know the page added
    // since: nothing proves its file the project's, and it stays, named.
    QHash<QString, QByteArray> actual = topFiles(site);
    if (story == QLatin1String("backup of the project restored")) {
        QCOMPARE(fixture::namedLeftovers(r), QStringList { QStringLiteral("neu.htm") });
        actual.remove(QStringLiteral("neu.htm"));
    }
    const QStringList differ = fixture::snapshotDifference(freshExport(layout, QStringLiteral("frisch")), actual);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
}

void TestExportLifecycle::previousReleaseKnowsThePages_data()
{
    QTest::addColumn<QString>("layout");
    for (const QString &layout : layoutEntries())
        QTest::newRow(qPrintable(layout)) << layout;
}

// The previous release, opened again on a project this release exported (a way back), knows
// every page and corner picture this release wrote as the program's: a page by the plain mark as
// its last line (or its generator element), a corner picture by the plain mark in the comment
// right after the picture's start.
void TestExportLifecycle::previousReleaseKnowsThePages()
{
    QFETCH(QString, layout);
    const QString site = m_session->project.exportFolder();
    const ExportResult r = run(layout, ExportRequest::Mode::WholeSite, site);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QVERIFY(!r.writtenFiles.isEmpty());
    for (const QString &path : r.writtenFiles) {
        const QByteArray bytes = readFile(path);
        const bool known = bytes.right(4096).trimmed().endsWith("<!-- erstellt mit Galvora -->")
            || bytes.contains("<meta name='generator' content='https://www.galvora.example");
        QVERIFY2(known, qPrintable(path));
        QCOMPARE(pageMarkOwner(path), std::optional<QString>(projectIdentity()));
    }
    const QByteArray comment = QByteArrayLiteral("\xff\xfe\x00\x16") + "erstellt mit Galvora";
    for (const QString &name : QDir(site + QStringLiteral("vok")).entryList({ QStringLiteral("ecke-*.jpg") })) {
        const QString path = site + QStringLiteral("vok/") + name;
        QVERIFY2(readFile(path).mid(2, comment.size()) == comment, qPrintable(name));
        QCOMPARE(pictureMarkOwner(path), std::optional<QString>(projectIdentity()));
    }
}

void TestExportLifecycle::pageFileOfAnyLetterCaseStays_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("changedOnly");
    const QStringList layouts = layoutEntries();
    for (const QString &layout : { layouts.at(0), layouts.at(2), layouts.last() })
        for (const char *pattern : { "Kontakt.htm", "KONTAKT.HTM", "Über-uns.htm", "Seite-*.htm" })
            for (const bool changedOnly : { false, true })
                QTest::addRow("%s, %s, %s", qPrintable(layout), pattern, changedOnly ? "changed pages" : "all pages")
                    << layout << QString::fromUtf8(pattern) << changedOnly;
}

// A page whose file name holds capitals or umlauts keeps its file over the runs that follow the
// one that wrote it, in every layout, in runs of all pages and of changed pages: it is the
// site's, in whatever letters the file system or the server compares it.
void TestExportLifecycle::pageFileOfAnyLetterCaseStays()
{
    QFETCH(QString, layout);
    QFETCH(QString, pattern);
    QFETCH(bool, changedOnly);
    const QString site = m_session->project.exportFolder();
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '02'"), { pattern }));
    m_session->clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    QString file;
    for (int round = 0; round < 3; ++round) {
        const bool whole = round == 0 || !changedOnly;
        const ExportResult r = run(layout, whole ? ExportRequest::Mode::WholeSite : ExportRequest::Mode::ChangedPages, site);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        QVERIFY2(!warnings(r).join(u'\n').contains(QStringLiteral("entfernt")), qPrintable(warnings(r).join(u'\n')));
        if (round == 0) {
            // The standard layout keeps the name's letters, the template layouts write it in lower case.
            file = QString(pattern).replace(u'*', QStringLiteral("02"));
            if (baseLayoutIndex(layout) != 0)
                file = file.toLower();
        }
        QVERIFY2(QFileInfo(site + file).isFile(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(file)));
        QVERIFY2(readFile(site + file).contains("Galerie"), qPrintable(file));
        QVERIFY2(fixture::registerRows(site).contains(QStringLiteral("1 ") + file.toLower()),
                 qPrintable(fixture::registerRows(site).join(u'\n')));
        // Another page changes between the runs; page 02 stays as it was written.
        m_session->clock.advance(60000);
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>neu</p>', changingdate = ? WHERE id = '03'"),
                              { dbDateText(m_session->clock.now()) }));
        m_session->clock.advance(60000);
    }
}

void TestExportLifecycle::specialFileAtLeftoverNameBlocksNoRun_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("link");
    const QStringList layouts = layoutEntries();
    for (const QString &layout : { layouts.at(0), layouts.at(2) })
        for (const bool link : { false, true })
            QTest::addRow("%s, %s", qPrintable(layout), link ? "link to a named pipe" : "named pipe") << layout << link;
}

// A named pipe (or a link to one) put at the file of a deleted page makes no run wait: the run
// completes and leaves it where it is.
void TestExportLifecycle::specialFileAtLeftoverNameBlocksNoRun()
{
    QFETCH(QString, layout);
    QFETCH(bool, link);
    const QString site = m_session->project.exportFolder();
    {
        const ExportResult first = run(layout, ExportRequest::Mode::WholeSite, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    QString gone;
    for (const QString &name : topFiles(site).keys())
        if (name.startsWith(QLatin1String("07")))
            gone = name;
    QVERIFY(!gone.isEmpty());
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '07'")));
    const QString pipe = link ? m_session->project.root() + QStringLiteral("/pipe") : site + gone;
    QVERIFY(QFile::remove(site + gone));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    if (link)
        QVERIFY(QFile::link(pipe, site + gone));
    m_session->clock.advance(60000);

    // A run that waits on the pipe is let go after a generous bound, and fails.
    ExportResult r;
    QVERIFY2(fixture::runsWithoutWaitingOn(pipe, [&] { r = run(layout, ExportRequest::Mode::WholeSite, site); }), "the run waited on the named pipe");
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    struct stat st;
    QVERIFY(::lstat(QFile::encodeName(site + gone).constData(), &st) == 0);
    QVERIFY(link ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode));
}

QTEST_GUILESS_MAIN(TestExportLifecycle)
#include "tst_exportlifecycle.moc"
