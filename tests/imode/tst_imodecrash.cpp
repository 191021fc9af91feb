// An i-mode run killed before its files are put into place leaves the earlier i-mode site as it
// was, every file of it whole (no new logo beside old pages); the next run removes what the
// killed one left and puts the whole new site in place. The runs are child processes of this test program
// (started with --crash-child), each killing itself before a given page.

#include "exportfixture.h"
#include "fakes.h"
#include "filebatch.h"
#include "imodejob.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

using fixture::readFile;

using fixture::restore;
using fixture::snapshot;
using Snapshot = QHash<QString, QByteArray>; // folder-relative path -> content

// The child: one i-mode run of PROJECT into FOLDER with the head text TITLE (drawn into the
// logo, so the logo changes too); killed by its own hand before page N (0: not killed).
int crashChild(const QStringList &args)
{
    TestEnvironment env;
    FakeClock clock;
    clock.setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    ProjectOpenError error;
    if (!openProjectDb(args.value(0), &error))
        return 3;
    ImodeRequest request;
    request.settings = SiteSettings::initial();
    request.settings.exportpfad = args.value(1);
    request.settings.titel = args.value(2);
    request.settings.imodeKopfTyp = 0;
    request.settings.imodeKopfText = args.value(2);
    ImodeExportJob job(request);
    const int n = args.value(3).toInt();
    int pages = 0;
    job.setYield([&pages, n] {
        if (++pages == n)
            ::kill(::getpid(), SIGKILL);
    });
    const ExportResult result = job.run();
    closeProjectDb();
    return result.succeeded() ? 0 : 1;
}

} // namespace

class TestImodeCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedRunsLeaveOldOrNewFiles();

private:
    // Runs the child; its exit code, or -1 when it was killed.
    int child(const QString &title, int killBeforePage);
    QString m_project;
    QString m_folder;
};

int TestImodeCrash::child(const QString &title, int killBeforePage)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--crash-child"), m_project, m_folder, title, QString::number(killBeforePage) });
    if (!p.waitForFinished(120000))
        return -2;
    return p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
}

void TestImodeCrash::killedRunsLeaveOldOrNewFiles()
{
    TestEnvironment env;
    QTemporaryDir dir;
    QString fixtureRoot;
    {
        fixture::Project project;
        fixtureRoot = project.root();
        QVERIFY(project.isOpen());
        QVERIFY(project.fill());
        // More pages, each with a picture the run reduces to a GIF of its own.
        for (int i = 1; i <= 40; ++i) {
            const QString pic = project.fotos() + QStringLiteral("Bild%1.jpg").arg(i);
            QVERIFY(fixture::writePicture(pic, QColor::fromHsv(i * 8, 200, 200), 200));
            QVERIFY(fixture::addPage({ QString::number(9 + i), QStringLiteral("Seite %1").arg(i),
                                       QStringLiteral("<p>Text %1</p><img src=\"%2\">").arg(i).arg(project.fileUrl(pic)),
                                       1, QVariant(), QVariant(), QVariant() }));
        }
        closeProjectDb();
        m_project = dir.filePath(QStringLiteral("projekt.db"));
        QVERIFY(QFile::copy(project.root() + QStringLiteral("/projekt.db"), m_project));
        for (const QString &rel : fixture::filesBelow(project.fotos())) {
            QDir().mkpath(dir.filePath(QStringLiteral("Fotos")));
            QVERIFY(QFile::copy(project.fotos() + rel, dir.filePath(QStringLiteral("Fotos/") + rel)));
        }
    }
    // The pictures are found where the pages say, in the copied photo folder.
    {
        ProjectOpenError error;
        QVERIFY(openProjectDb(m_project, &error));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = replace(html, ?, ?)"),
                              { QUrl::fromLocalFile(fixtureRoot).toString(),
                                QUrl::fromLocalFile(dir.path()).toString() }));
        closeProjectDb();
    }
    m_folder = dir.filePath(QStringLiteral("site")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(m_folder));

    QCOMPARE(child(QStringLiteral("Alt"), 0), 0);
    const Snapshot oldFiles = snapshot(m_folder);
    const QHash<QString, QDateTime> oldTimes = fixture::modificationTimes(m_folder);
    const QString dbOld = m_project + QStringLiteral(".alt");
    QVERIFY(QFile::copy(m_project, dbOld));
    QCOMPARE(child(QStringLiteral("Neu"), 0), 0);
    const Snapshot newFiles = snapshot(m_folder);
    QVERIFY(oldFiles.value(QStringLiteral("imode/vok/imodelogo.gif"))
            != newFiles.value(QStringLiteral("imode/vok/imodelogo.gif")));
    QVERIFY(newFiles.contains(QStringLiteral("imode/vok/bild40_xs.gif")));

    for (int page = 1; page <= 51; page += 5) {
        const QString point = QStringLiteral("killed before page %1").arg(page);
        QVERIFY(restore(m_folder, oldFiles, oldTimes));
        QFile::remove(m_project);
        QVERIFY(QFile::copy(dbOld, m_project));
        QCOMPARE(child(QStringLiteral("Neu"), page), -1);
        int kept = 0;
        for (const QString &rel : fixture::filesBelow(m_folder)) {
            if (rel.contains(FileBatch::kTempMarker))
                continue;
            QVERIFY2(oldFiles.contains(rel) && readFile(m_folder + rel) == oldFiles.value(rel),
                     qPrintable(point + QStringLiteral(": ") + rel + QStringLiteral(" is not the old file")));
            ++kept;
        }
        QCOMPARE(kept, oldFiles.size());

        // The next complete run leaves the new files and nothing temporary.
        QCOMPARE(child(QStringLiteral("Neu"), 0), 0);
        const Snapshot after = snapshot(m_folder);
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QVERIFY2(newFiles.value(it.key()) == it.value(), qPrintable(point + QStringLiteral(": ") + it.key()));
        QCOMPARE(after.size(), newFiles.size());
    }
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the logo is drawn with the system's fonts
    if (argc > 1 && qstrcmp(argv[1], "--crash-child") == 0)
        return crashChild(app.arguments().mid(2));
    TestImodeCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imodecrash.moc"
