// The export folder over a project's life: pages deleted, renamed, moved and saved in another
// time zone between runs of all pages and of changed pages only. After each run the folder
// holds what the current pages make, as a fresh export of all pages into an empty folder does,
// in the standard layout and every template layout.

#include "exportfixture.h"
#include "exportjob.h"
#include "pages.h"
#include "sitesettings.h"

#include <QtTest>

#include <ctime>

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

// The files directly in folder (not below it) with their bytes.
QHash<QString, QByteArray> topFiles(const QString &folder)
{
    QHash<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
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

private:
    ExportRequest request(const QString &layout, ExportRequest::Mode mode, const QString &folder) const;
    // A run; fails the test when it did not complete.
    ExportResult run(const QString &layout, ExportRequest::Mode mode, const QString &folder) const;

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
    for (const QString &layout : layoutEntries())
        QTest::newRow(qPrintable(layout)) << layout;
}

// A page saved an hour after the last export, but after the computer's zone moved six hours
// west (travel), is written by the next run of changed pages.
void TestExportLifecycle::pageSavedAfterAZoneChangeIsExported()
{
    QFETCH(QString, layout);
    const QString site = m_session->project.exportFolder();
    setZone("Europe/Berlin");
    const qint64 exported = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(exported));
    {
        const ExportResult first = run(layout, ExportRequest::Mode::WholeSite, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    setZone("America/New_York");
    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(exported + 3600));
    std::optional<PageRecord> page = readPage(QStringLiteral("02"));
    QVERIFY(page);
    page->html = page->html.value_or(QString()) + QStringLiteral("<p>auf Reisen bearbeitet</p>");
    QCOMPARE(writePage(*page), PageWriteResult::Written);

    m_session->clock.setNow(QDateTime::fromSecsSinceEpoch(exported + 7200));
    const ExportResult r = run(layout, ExportRequest::Mode::ChangedPages, site);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QCOMPARE(r.pagesWritten, 2); // the home page and page 02
    bool found = false;
    for (const QString &path : r.writtenFiles)
        found = found || readFile(path).contains("auf Reisen bearbeitet");
    QVERIFY2(found, qPrintable(r.writtenFiles.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestExportLifecycle)
#include "tst_exportlifecycle.moc"
