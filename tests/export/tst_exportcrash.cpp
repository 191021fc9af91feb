// An export killed at any moment leaves every file of the export folder with its complete old
// or its complete new content, the project database intact and lastgendate where it was; the
// next run removes what the killed one left. The runs are child processes of this test program
// (started with --crash-child), killed after a given page or after a given time.

#include "exportfixture.h"
#include "exportjob.h"
#include "fakes.h"
#include "filebatch.h"
#include "folderlock.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include "folderrecord.h"

#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

using fixture::readFile;

using Snapshot = QHash<QString, QByteArray>; // folder-relative path -> content

Snapshot snapshot(const QString &folder)
{
    Snapshot s;
    // The folder's record of what the runs wrote holds each run's own mark: the site's files
    // are compared.
    for (const QString &rel : fixture::filesBelow(folder))
        if (rel != FolderRecord::fileName())
            s.insert(rel, readFile(folder + rel));
    return s;
}

bool restore(const QString &folder, const Snapshot &s)
{
    QDir(folder).removeRecursively();
    for (auto it = s.cbegin(); it != s.cend(); ++it) {
        QDir().mkpath(QFileInfo(folder + it.key()).absolutePath());
        QFile f(folder + it.key());
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            return false;
    }
    return QDir().mkpath(folder + QStringLiteral("vok"));
}

bool isTemporary(const QString &rel) { return rel.contains(FileBatch::kTempMarker); }

// The child: one whole-site export of PROJECT into FOLDER with the site title TITLE; killed by
// its own hand before page N (mode "page") or after N microseconds of the run (mode "time").
int crashChild(const QStringList &args)
{
    const QString project = args.value(0);
    const QString folder = args.value(1);
    const QString title = args.value(2);
    const QString mode = args.value(3);
    const int n = args.value(4).toInt();
    TestEnvironment env;
    // Pages carry the day of the run, and the project the moment: the same day for every run,
    // an earlier moment for the first.
    FakeClock clock;
    clock.setNow(QDateTime(QDate(2026, 6, 1), title == QLatin1String("Alt") ? QTime(10, 0) : QTime(12, 0)));
    ProjectOpenError error;
    if (!openProjectDb(project, &error)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(project));
        return 3;
    }
    SiteSettings s = SiteSettings::initial();
    s.exportpfad = folder;
    s.titel = title;
    s.basisUrl = QStringLiteral("www.example.org");
    s.rundeEcke = true;
    s.eckradius = QStringLiteral("8");
    const QString header = QStringLiteral("<div align=center><img src=\"%1\"> %2</div>")
                               .arg(QUrl::fromLocalFile(QFileInfo(project).absolutePath() + "/Fotos/Kopf.jpg").toString(),
                                    title);
    ExportJob job(ExportRequest::fromSettings(s, header, ExportRequest::Mode::WholeSite));
    int pages = 0;
    if (mode == QLatin1String("page"))
        job.setYield([&pages, n] {
            if (++pages == n)
                ::kill(::getpid(), SIGKILL);
        });
    if (mode == QLatin1String("time"))
        std::thread([n] {
            std::this_thread::sleep_for(std::chrono::microseconds(n));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    QElapsedTimer timer;
    timer.start();
    const ExportResult result = job.run();
    std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed() / 1000));
    for (const ExportProblem &p : result.problems)
        std::fprintf(stderr, "%s\n", qPrintable(p.text()));
    closeProjectDb();
    return result.succeeded() ? 0 : 1;
}

} // namespace

class TestExportCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedRunsLeaveOldOrNewFiles();
    void leftoversOfKilledRunsAreRemoved();
    void runOfAnotherProcessHoldsTheFolder();

private:
    // Runs the child; its exit code, or -1 when it was killed. *micros: the run's time.
    int child(const QString &title, const QString &mode, int n, qint64 *micros = nullptr);
    // Closes the fixture's project and copies it, its photos and its export folder into copies
    // (m_project, m_folder), where the children find them.
    bool copyProject(const fixture::Project &project, const QTemporaryDir &copies);
    QString m_project;
    QString m_folder;
};

bool TestExportCrash::copyProject(const fixture::Project &project, const QTemporaryDir &copies)
{
    closeProjectDb();
    m_project = copies.filePath(QStringLiteral("projekt.db"));
    if (!QFile::copy(project.root() + QStringLiteral("/projekt.db"), m_project))
        return false;
    QDir().mkpath(copies.filePath(QStringLiteral("Fotos")));
    for (const QString &rel : fixture::filesBelow(project.fotos()))
        if (!QFile::copy(project.fotos() + rel, copies.filePath(QStringLiteral("Fotos/") + rel)))
            return false;
    m_folder = copies.filePath(QStringLiteral("site")) + QLatin1Char('/');
    return restore(m_folder, snapshot(project.exportFolder()));
}

int TestExportCrash::child(const QString &title, const QString &mode, int n, qint64 *micros)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-child"), m_project, m_folder, title, mode, QString::number(n) });
    if (!p.waitForFinished(120000))
        return -2;
    if (micros)
        *micros = p.readAllStandardOutput().trimmed().toLongLong();
    return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
}

namespace {
// Project state of the database file: lastgendate and the integrity check, read through a
// connection of its own.
struct DbState
{
    QString integrity;
    QString lastgendate;
};

DbState dbState(const QString &path)
{
    DbState state;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crashcheck"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                state.integrity = q.value(0).toString();
            if (q.exec(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'lastgendate'")) && q.next())
                state.lastgendate = q.value(0).toString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crashcheck"));
    return state;
}
} // namespace

void TestExportCrash::killedRunsLeaveOldOrNewFiles()
{
    TestEnvironment env;
    QTemporaryDir projectCopies;
    QString dbOld;
    {
        fixture::Project project;
        QVERIFY(project.isOpen());
        QVERIFY(project.fill());
        // Enough pages that a run lasts a while, each with a picture of its own.
        for (int i = 1; i <= 150; ++i) {
            const QString id = i <= 90 ? QString::number(9 + i) : QStringLiteral("10%1").arg(i - 90, 2, 10, QLatin1Char('0'));
            const QString pic = project.fotos() + QStringLiteral("Bild%1.jpg").arg(i);
            QVERIFY(fixture::writePicture(pic, QColor::fromHsv(i % 360, 200, 200)));
            QVERIFY(fixture::addPage({ id, QStringLiteral("Seite %1").arg(i),
                                       QStringLiteral("<p>Text %1</p><img src=\"%2\">").arg(i).arg(project.fileUrl(pic)),
                                       1, QStringLiteral("*.htm"), QVariant(), QDateTime::currentDateTime() }));
        }
        // The project and its folders outlive the fixture's temporary folder.
        QVERIFY(copyProject(project, projectCopies));
    }

    // The earlier run's state, then the new run's files.
    QCOMPARE(child(QStringLiteral("Alt"), QStringLiteral("run"), 0), 0);
    const Snapshot oldFiles = snapshot(m_folder);
    // The folder as the earlier run left it holds its record, which proves its pages its own.
    const QByteArray oldRecord = readFile(m_folder + FolderRecord::fileName());
    QVERIFY(!oldRecord.isEmpty());
    dbOld = m_project + QStringLiteral(".alt");
    QVERIFY(QFile::copy(m_project, dbOld));
    const QString lastgendate = dbState(dbOld).lastgendate;
    QVERIFY(!lastgendate.isEmpty());
    qint64 runMicros = 0;
    QCOMPARE(child(QStringLiteral("Neu"), QStringLiteral("run"), 0, &runMicros), 0);
    const Snapshot newFiles = snapshot(m_folder);
    QVERIFY(runMicros > 0);
    const QString newLastgendate = dbState(m_project).lastgendate;
    QVERIFY(newLastgendate != lastgendate);
    int changedPages = 0;
    for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
        changedPages += it.key().endsWith(QLatin1String(".htm")) && oldFiles.value(it.key()) != it.value() ? 1 : 0;
    QVERIFY2(changedPages > 100, "the new run must change the pages");

    // Twenty kills: before ten different pages, and at ten moments spread over the first three
    // quarters of a run (a later run can be quicker than the measured one).
    const int pageCount = 160;
    QList<std::pair<QString, int>> kills;
    for (int k = 0; k < 10; ++k)
        kills.append({ QStringLiteral("page"), 1 + k * pageCount / 10 });
    for (int k = 0; k < 10; ++k)
        kills.append({ QStringLiteral("time"), int(runMicros * 3 * (2 * k + 1) / 80) });

    int pageKills = 0;
    int timeKills = 0;
    for (const auto &[mode, n] : kills) {
        const QString point = mode + QLatin1Char(' ') + QString::number(n);
        QVERIFY(restore(m_folder, oldFiles));
        {
            QFile record(m_folder + FolderRecord::fileName());
            QVERIFY(record.open(QIODevice::WriteOnly) && record.write(oldRecord) == oldRecord.size());
        }
        QFile::remove(m_project);
        QVERIFY(QFile::copy(dbOld, m_project));
        const int code = child(QStringLiteral("Neu"), mode, n);
        (mode == QLatin1String("page") ? pageKills : timeKills) += code == -1 ? 1 : 0;

        for (const QString &rel : fixture::filesBelow(m_folder)) {
            if (isTemporary(rel) || rel == FolderRecord::fileName())
                continue;
            const QByteArray bytes = readFile(m_folder + rel);
            QVERIFY2((oldFiles.contains(rel) && bytes == oldFiles.value(rel))
                         || (newFiles.contains(rel) && bytes == newFiles.value(rel)),
                     qPrintable(point + QStringLiteral(": ") + rel + QStringLiteral(" is neither old nor new")));
        }
        for (auto it = oldFiles.cbegin(); it != oldFiles.cend(); ++it)
            QVERIFY2(QFileInfo::exists(m_folder + it.key()), qPrintable(point + QStringLiteral(": lost ") + it.key()));
        const DbState state = dbState(m_project);
        QCOMPARE(state.integrity, QStringLiteral("ok"));
        if (code == -1 && state.lastgendate != lastgendate) {
            // A timed kill may land after the run has finished: then the run must be whole.
            QCOMPARE(state.lastgendate, newLastgendate);
            for (auto it = newFiles.cbegin(); it != newFiles.cend(); ++it)
                QVERIFY2(readFile(m_folder + it.key()) == it.value(), qPrintable(point + QStringLiteral(": ") + it.key()));
        }

        // The next complete run succeeds, leaves the new files and nothing temporary.
        QCOMPARE(child(QStringLiteral("Neu"), QStringLiteral("run"), 0), 0);
        const Snapshot after = snapshot(m_folder);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(!isTemporary(it.key()), qPrintable(point + QStringLiteral(": left ") + it.key()));
            QVERIFY2(newFiles.value(it.key()) == it.value(), qPrintable(point + QStringLiteral(": ") + it.key()));
        }
        QCOMPARE(after.size(), newFiles.size());
    }
    // Every page kill lands inside the run; how many timed kills do depends on the machine's
    // load, but the early ones must.
    QCOMPARE(pageKills, 10);
    QVERIFY2(timeKills >= 3, qPrintable(QStringLiteral("%1 timed runs killed").arg(timeKills)));
}

void TestExportCrash::leftoversOfKilledRunsAreRemoved()
{
    TestEnvironment env;
    fixture::Project project;
    QVERIFY(project.isOpen());
    QVERIFY(project.fill());
    const QString folder = project.exportFolder();
    // Left by killed runs: the temporary files of their batches. Kept byte for byte: the user's
    // own files beside pages, support files and pictures, whatever their names look like.
    const QStringList leftovers { QStringLiteral("02.htm") + FileBatch::kTempMarker + "k3Jd9a-4",
                                  QStringLiteral("vok/urlaub.jpg") + FileBatch::kTempMarker + "k3Jd9a-12",
                                  QStringLiteral("gvrtmp-Zq81Xy-3") };
    const QStringList kept { "index.htm.Backup", "01.htm.ORIG01", "index.htm.2024Q3", "index.htm.AbCdEf",
                             "gvrnav.js.ZZ12ab", "vok/bild1.jpg.Backup", "vok/bild1.jpg.Qw3rTy",
                             "index.htm.backup", "notizen.txt.AbCdEf",
                             QStringLiteral("index.htm") + FileBatch::kTempMarker + "Notiz" };
    for (const QString &rel : leftovers + kept) {
        QFile f(folder + rel);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Datei " + rel.toUtf8());
    }
    ExportJob job(project.request());
    const ExportResult result = job.run();
    QVERIFY(result.pagesWritten > 0);
    for (const QString &rel : leftovers)
        QVERIFY2(!QFileInfo::exists(folder + rel), qPrintable(rel));
    for (const QString &rel : kept)
        QVERIFY2(readFile(folder + rel) == "Datei " + rel.toUtf8(), qPrintable(rel));
    for (const QString &rel : fixture::filesBelow(folder))
        QVERIFY2(kept.contains(rel) || !isTemporary(rel), qPrintable(rel));
}

// A run in another process holds the folder: a run started meanwhile fails and changes
// nothing; a run that was killed holds nothing, and the next one goes ahead.
void TestExportCrash::runOfAnotherProcessHoldsTheFolder()
{
    TestEnvironment env;
    QTemporaryDir copies;
    {
        fixture::Project project;
        QVERIFY(project.isOpen());
        QVERIFY(project.fill());
        QVERIFY(copyProject(project, copies));
    }
    QCOMPARE(child(QStringLiteral("Alt"), QStringLiteral("run"), 0), 0);
    const Snapshot before = snapshot(m_folder);
    const QByteArray projectBefore = readFile(m_project);
    {
        const FolderLock other(m_folder); // as a run of another window or program holds it
        QVERIFY(other.held());
        QCOMPARE(child(QStringLiteral("Neu"), QStringLiteral("run"), 0), 1);
        QVERIFY(snapshot(m_folder) == before);
        QVERIFY(readFile(m_project) == projectBefore);
    }
    QCOMPARE(child(QStringLiteral("Neu"), QStringLiteral("page"), 3), -1);
    QCOMPARE(child(QStringLiteral("Neu"), QStringLiteral("run"), 0), 0);
    QVERIFY(snapshot(m_folder) != before);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--crash-child") == 0) {
        QCoreApplication app(argc, argv);
        return crashChild(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestExportCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportcrash.moc"
