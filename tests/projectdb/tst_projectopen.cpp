/*
 * Tests opening, switching and creating project databases through DialogOpenChangeNewDB,
 * OpenProject_Click and NewProject_Click, with fakes in place of the user and the main window.
 * FakePrompter is fed queued file choices and button answers, and records dialog titles and
 * message boxes. RecordingHost records the calls the open sequence makes on the window. Most tests
 * first open project a and clear the recorded calls, then drive a failing open. They then check
 * that a's path, the INI entry File1 and page "00" are unchanged and that the host saw no calls.
 */
#include "projectopen.h"

#include "apppaths.h"
#include "damagedproject.h"
#include "fakes.h"
#include "globals.h"
#include "ini.h"
#include "messages.h"
#include "projectfixture.h"
#include "testenv.h"
#include "unprivileged.h"

#include <QDir>
#include <QtTest>

class TestProjectOpen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openExistingFileWithoutDialog();
    void openThroughDialog();
    void cancelRetryThenCancel();
    void failingFileLeavesEverythingAsItWas_data();
    void failingFileLeavesEverythingAsItWas();
    void damagedProjectIsRefusedAndKept_data();
    void damagedProjectIsRefusedAndKept();
    void bytesAfterTheLastPageAreNoDamage();
    void failingSettingsLoaderGoesBack();
    void switchProjects();
    void newProject_data();
    void newProject();
    void newProjectWithoutTemplate();

private:
    // Reads LastFile/File1 from the INI file at iniFilePath(); the tests use it to see which
    // project the program would remember.
    QString iniFile1() { return ReadINI(QStringLiteral("LastFile"), QStringLiteral("File1"), iniFilePath()); }
    // Builds a path inside the temporary folder and copies the project template there; the result
    // of copyTemplate is not checked here, so later opens reveal a failed copy.
    QString project(const QString& name)
    {
        const QString p = m_env->file(name);
        copyTemplate(p);
        return p;
    }
    // The three members are created fresh in init and deleted in cleanup, so no queued answer or
    // recorded call carries over between test functions.
    TestEnvironment* m_env = nullptr;
    FakePrompter* m_prompter = nullptr;
    RecordingHost* m_host = nullptr;
};

void TestProjectOpen::init()
{
    m_env = new TestEnvironment;
    m_prompter = new FakePrompter;
    // A failed QVERIFY in init fails the current test function.
    QVERIFY(openOwnLanguageDb());
    m_host = new RecordingHost;
}

void TestProjectOpen::cleanup()
{
    // The project database is closed first, so the next test function starts with no project open.
    closeProjectDb();
    delete m_host;
    delete m_prompter;
    delete m_env;
}

void TestProjectOpen::openExistingFileWithoutDialog()
{
    const QString p = project(QStringLiteral("a.db"));
    // The path exists, so the file is opened directly and no dialog is shown.
    QVERIFY(DialogOpenChangeNewDB(p));
    QVERIFY(m_prompter->dialogTitles.isEmpty());
    QCOMPARE(dbProjektPfad(), p);
    QCOMPARE(iniFile1(), p);
    // The host must see the settings of the new path loaded first, then ZeigeStruktur, then
    // loadCurrentPage, in that order.
    QCOMPARE(m_host->calls, QStringList({ "einstellungenladen:" + p, "ZeigeStruktur", "loadCurrentPage" }));
    // The template has no dbVersion (see failingSettingsLoaderGoesBack), so a value of "6" shows
    // that the open sequence wrote it.
    QCOMPARE(readSetting(QStringLiteral("dbVersion")), std::optional<QString>(QStringLiteral("6")));
    QCOMPARE(m_host->versionAtTree, QStringLiteral("6")); // upgraded before the tree is built
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestProjectOpen::openThroughDialog()
{
    const QString p = project(QStringLiteral("b.db"));
    m_prompter->files << p;
    // fehlt.db does not exist, so the open dialog appears and returns the queued path p.
    QVERIFY(DialogOpenChangeNewDB(m_env->file(QStringLiteral("fehlt.db"))));
    QCOMPARE(m_prompter->dialogTitles, QStringList { QStringLiteral("Datenbank öffnen") });
    QCOMPARE(dbProjektPfad(), p);
    QVERIFY(projectFileFilter().contains(QStringLiteral("*.db")));

    m_prompter->files << p;
    // The second queued p answers this dialog; the title count rises to 2 even though a project is
    // already open.
    OpenProject_Click(); // always asks
    QCOMPARE(m_prompter->dialogTitles.size(), 2);
}

void TestProjectOpen::cancelRetryThenCancel()
{
    const QString a = project(QStringLiteral("a.db"));
    QVERIFY(DialogOpenChangeNewDB(a));
    m_host->calls.clear();
    m_host->changed = false;
    // cancelled, Retry, cancelled again, Cancel
    m_prompter->files << QString() << QString();
    // Trace: the first empty choice gives box 14, answered Retry; the second gives box 14 again,
    // answered Cancel; box 15 follows, giving 14, 14, 15.
    m_prompter->answers << MsgBox::Retry << MsgBox::Cancel;
    QVERIFY(!DialogOpenChangeNewDB(QString()));
    QCOMPARE(m_prompter->dialogTitles.size(), 2);
    QCOMPARE(m_prompter->messageNumbers(), (QList<int> { 14, 14, 15 }));
    QCOMPARE(dbProjektPfad(), a);
    QVERIFY(dbProjekt().isValid());
    // The host's changed flag is required to be set even though no host call was recorded.
    QVERIFY(m_host->changed);
    QVERIFY(m_host->calls.isEmpty());
}

void TestProjectOpen::failingFileLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("message");
    // 2048 bytes of 'x' are not an SQLite file; both this row and the empty file expect message 1.
    // The "readonly" row's content is only a marker and is never written.
    QTest::newRow("not a database") << QByteArray(2048, 'x') << 1;
    QTest::newRow("empty file") << QByteArray() << 1;
    QTest::newRow("write-protected project") << QByteArray("readonly") << 16;
}

void TestProjectOpen::failingFileLeavesEverythingAsItWas()
{
    QFETCH(QByteArray, content);
    QFETCH(int, message);
    const QString a = project(QStringLiteral("a.db"));
    QVERIFY(DialogOpenChangeNewDB(a));
    m_host->calls.clear();
    // A write-protected project is refused only to an ordinary user (root writes anyway): that row
    // is checked in a child that has dropped its rights. The child cannot reach the test's private
    // folders, so it gets its project and a copy of the INI file in a folder of its own.
    UnprivilegedRun run;
    const bool readOnly = content == "readonly";
    const QString bad = readOnly ? run.file(QStringLiteral("kaputt.db")) : m_env->file(QStringLiteral("kaputt.db"));
    // For the readonly row, a valid template copy and the INI file go into the child's own folder,
    // because the child cannot reach m_env.
    if (readOnly) {
        QVERIFY(copyTemplate(bad));
        QVERIFY(QDir().mkpath(run.file(QStringLiteral("config"))));
        QVERIFY(QFile::copy(iniFilePath(), run.file(QStringLiteral("config/galvora.INI"))));
    } else {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Runs in this process, or inside the unprivileged child through run.exec; the readonly row
    // points the config folder at the copy and leaves the file owner-readable only, just before
    // the open.
    const auto refused = [&] {
        if (readOnly) {
            AppPaths::setConfigFolder(run.file(QStringLiteral("config")));
            QVERIFY(QFile::setPermissions(bad, QFile::ReadOwner));
        }
        QVERIFY(!DialogOpenChangeNewDB(bad)); // never reported as opened
        QCOMPARE(m_prompter->messageNumbers(), QList<int> { message });
        // Only message 1 is checked for naming the module in its text.
        if (message == 1)
            QVERIFY(m_prompter->boxes.last().text.contains(QStringLiteral("in Modul DialogOpenChangeNewDB.")));
        QCOMPARE(dbProjektPfad(), a);
        QCOMPARE(iniFile1(), a);
        // Page "00" is still readable, so the connection to a was not replaced.
        QVERIFY(readPage(QStringLiteral("00")).has_value());
        QVERIFY(m_host->calls.isEmpty());
    };
    if (readOnly)
        QVERIFY2(run.exec(refused), qPrintable(run.message()));
    else
        refused();
}

void TestProjectOpen::damagedProjectIsRefusedAndKept_data()
{
    QTest::addColumn<QString>("damage");
    // One row per damage kind that the fixture can apply.
    for (const QString &damage : fixture::damageKinds())
        QTest::newRow(qPrintable(damage)) << damage;
}

// A project that fails SQLite's own check is not opened: a box says why, the project that was
// open stays open with its window, and not one byte of the damaged file changes.
void TestProjectOpen::damagedProjectIsRefusedAndKept()
{
    QFETCH(QString, damage);
    const QString a = project(QStringLiteral("a.db"));
    const QString b = project(QStringLiteral("b.db"));
    QVERIFY(DialogOpenChangeNewDB(a));
    m_host->calls.clear();
    m_prompter->boxes.clear();
    QVERIFY(fixture::damageProject(b, damage));
    QFile file(b);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are saved so that the refused open can be shown to have written nothing to b.
    const QByteArray before = file.readAll();
    file.close();

    QVERIFY(!DialogOpenChangeNewDB(b));
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY2(m_prompter->boxes.last().text.contains(QStringLiteral("beschädigt")),
             qPrintable(m_prompter->boxes.last().text));
    QCOMPARE(dbProjektPfad(), a);
    QCOMPARE(iniFile1(), a);
    QVERIFY(readPage(QStringLiteral("00")).has_value());
    QVERIFY(m_host->calls.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
    // No rollback journal may be left beside b.
    QVERIFY(!QFileInfo::exists(b + QStringLiteral("-journal")));
}

// A project file with bytes after its last page (a copy padded by a tool) is what SQLite
// reads: it opens; one that lost bytes of its pages is refused as shorter than they require.
void TestProjectOpen::bytesAfterTheLastPageAreNoDamage()
{
    const QString a = project(QStringLiteral("a.db"));
    const QString b = project(QStringLiteral("b.db"));
    QFile file(b);
    QVERIFY(file.open(QIODevice::Append));
    // 100 bytes of padding are added after the last page.
    QVERIFY(file.write(QByteArray(100, 'x')) == 100);
    file.close();
    QVERIFY(DialogOpenChangeNewDB(b));
    QVERIFY(m_prompter->boxes.isEmpty());
    QVERIFY(readPage(QStringLiteral("00")).has_value());

    // a is opened again, so b is no longer the open project when it is shortened.
    QVERIFY(DialogOpenChangeNewDB(a));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - 110)); // the bytes added and ten of the last page
    file.close();
    // Cutting 110 bytes removes the 100 added and 10 of the last page, so the file is shorter than
    // its page count requires.
    QVERIFY(!DialogOpenChangeNewDB(b));
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY2(m_prompter->boxes.last().text.contains(QStringLiteral("kürzer")), qPrintable(m_prompter->boxes.last().text));
}

void TestProjectOpen::failingSettingsLoaderGoesBack()
{
    const QString a = project(QStringLiteral("a.db"));
    const QString b = project(QStringLiteral("b.db"));
    QVERIFY(DialogOpenChangeNewDB(a));
    m_host->calls.clear();
    // The host fails only when asked to load b's settings.
    m_host->failSettingsPath = b;
    QVERIFY(!DialogOpenChangeNewDB(b));
    QCOMPARE(dbProjektPfad(), a);
    QCOMPARE(iniFile1(), a);
    // Trace: b's settings fail, then a is reopened in full: settings of a, ZeigeStruktur,
    // loadCurrentPage.
    QCOMPARE(m_host->calls,
        QStringList({ "einstellungenladen:" + b, "einstellungenladen:" + a, "ZeigeStruktur", "loadCurrentPage" }));
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 1 });
    QVERIFY(m_prompter->boxes.last().text.contains(QStringLiteral("Einstellungen nicht lesbar")));
    // b was never upgraded
    QVERIFY(openProjectDb(b));
    QVERIFY(!readSetting(QStringLiteral("dbVersion")));
}

void TestProjectOpen::switchProjects()
{
    const QString a = project(QStringLiteral("a.db"));
    const QString b = project(QStringLiteral("b.db"));
    QVERIFY(DialogOpenChangeNewDB(a));
    // The title is stored in a's file; b must not show it, and reopening a must bring it back.
    QVERIFY(writeSetting(QStringLiteral("Titel"), QStringLiteral("Projekt A")));
    QVERIFY(DialogOpenChangeNewDB(b));
    QCOMPARE(dbProjektPfad(), b);
    QCOMPARE(iniFile1(), b);
    QVERIFY(readSetting(QStringLiteral("Titel")) != std::optional<QString>(QStringLiteral("Projekt A")));
    QVERIFY(DialogOpenChangeNewDB(a));
    QCOMPARE(readSetting(QStringLiteral("Titel")), std::optional<QString>(QStringLiteral("Projekt A")));
}

void TestProjectOpen::newProject_data()
{
    QTest::addColumn<QString>("chosen"); // relative to the temporary folder; "" cancels
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("created"); // "" when nothing is created
    QTest::addColumn<QList<int>>("messages");
    // "created" and "extension added" land in neu, which the test creates; a name without .db gets
    // it appended.
    QTest::newRow("created") << "neu/gvrneu.db" << false << "neu/gvrneu.db" << QList<int>();
    QTest::newRow("extension added") << "neu/projekt" << false << "neu/projekt.db" << QList<int>();
    // An existing target gives message 5 and no copy. An empty choice is a cancelled dialog with
    // no message. A missing folder chain gives message 16.
    QTest::newRow("existing file") << "da.db" << true << "" << QList<int> { 5 };
    QTest::newRow("cancelled") << "" << false << "" << QList<int>();
    QTest::newRow("folder that cannot take the copy")
        << "fehlt/ordner/x.db" << false << "" << QList<int> { 16 };
}

void TestProjectOpen::newProject()
{
    QFETCH(QString, chosen);
    QFETCH(bool, exists);
    QFETCH(QString, created);
    QFETCH(QList<int>, messages);
    // Only neu is created; fehlt/ordner is left missing so its row fails.
    QDir(m_env->path()).mkpath(QStringLiteral("neu"));
    const QString a = project(QStringLiteral("a.db"));
    QVERIFY(DialogOpenChangeNewDB(a));
    m_host->calls.clear();
    if (exists)
        QVERIFY(copyTemplate(m_env->file(chosen)));
    // An empty QString stands for a cancelled save dialog.
    m_prompter->files << (chosen.isEmpty() ? QString() : m_env->file(chosen));
    const QString result = NewProject_Click();
    QCOMPARE(m_prompter->dialogTitles, QStringList { QStringLiteral("Datenbank anlegen") });
    QCOMPARE(m_prompter->messageNumbers(), messages);
    if (created.isEmpty()) {
        QCOMPARE(result, QString());
        QCOMPARE(dbProjektPfad(), a);
        QVERIFY(!m_host->calls.contains(QStringLiteral("wizard")));
        if (!chosen.isEmpty() && !exists)
            QVERIFY(!QFile::exists(m_env->file(chosen)));
        return;
    }
    const QString path = m_env->file(created);
    QCOMPARE(result, path);
    QCOMPARE(dbProjektPfad(), path);
    QCOMPARE(iniFile1(), path);
    // The new project is a writable template copy, already upgraded to version 6, with page "00"
    // titled Startseite.
    QVERIFY(QFileInfo(path).isWritable());
    QCOMPARE(readPage(QStringLiteral("00"))->ueberschrift, QStringLiteral("Startseite"));
    QCOMPARE(readSetting(QStringLiteral("dbVersion")), std::optional<QString>(QStringLiteral("6")));
    // The wizard is the last host call, and it gets the project's folder with a trailing slash.
    QCOMPARE(m_host->calls.last(), QStringLiteral("wizard"));
    QCOMPARE(m_host->wizardFolder, QFileInfo(path).absolutePath() + u'/');
}

void TestProjectOpen::newProjectWithoutTemplate()
{
    // No template exists under leer, so creation stops with message 6 and writes no x.db.
    AppPaths::setProgramFolder(m_env->file(QStringLiteral("leer")));
    m_prompter->files << m_env->file(QStringLiteral("x.db"));
    QCOMPARE(NewProject_Click(), QString());
    // The program folder is reset before the checks, because a failing QCOMPARE returns early and
    // would otherwise leave it changed for later tests.
    AppPaths::setProgramFolder(QString());
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 6 });
    QVERIFY(!QFile::exists(m_env->file(QStringLiteral("x.db"))));
}

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestProjectOpen)
#include "tst_projectopen.moc"
