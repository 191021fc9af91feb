/*
 * Tests the file register (the Dateien rows that dateiindatenbank adds and clearRegisterRun
 * removes per run scope), the export-folder handling behind tbpfadexport_LostFocus, cbpfad_Click
 * and prepareExportFolder, and the saving and restoring of the last active page. For each test,
 * init makes a temporary environment, a FakePrompter, a RecordingHost, a project database copied
 * from the template and a program folder holding two support files. cleanup undoes these. Results
 * are read back through the Dateien rows in insertion order, the files left on disk, and the boxes
 * the prompter collected. Tests that resolve names against the home folder point HOME at the
 * temporary folder only for the call.
 */
#include "exportfolder.h"
#include "fileregister.h"
#include "lastactivepage.h"

#include "apppaths.h"
#include "fakes.h"
#include "globals.h"
#include "languagewords.h"
#include "messages.h"
#include "projectfixture.h"
#include "testenv.h"

#include <QDir>
#include <QThread>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// One Dateien row as registerRows reads it. erweiterung stays a QVariant so that a NULL extension,
// for a file without one, can be told apart from an empty string, as fileWithoutExtension checks
// with isNull.
struct RegisterRow {
    QString pfad, dateiname;
    QVariant erweiterung;
    int typ = 0;
    int uebertragen = 0;
    QString datum;
};

// Reads every Dateien row ordered by rowid, so the list follows insertion order. The selected
// columns fill RegisterRow by position. If the query fails, the loop never runs and the list is
// empty.
QList<RegisterRow> registerRows()
{
    QList<RegisterRow> out;
    QSqlQuery q(dbProjekt());
    // Column names holding a hyphen or an umlaut must be double-quoted for SQLite.
    q.exec(QStringLiteral("SELECT pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\", dateidatum "
                          "FROM Dateien ORDER BY rowid"));
    while (q.next())
        out << RegisterRow { q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3).toInt(),
            q.value(4).toInt(), q.value(5).toString() };
    return out;
}

// Makes the parent folders first, so tests can name files in folders that do not exist yet. The
// default content "x" keeps the file non-empty.
void writeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

// Gives an empty array when the file cannot be opened, so a missing file fails a content
// comparison instead of being skipped.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestRegister : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registerOnceThenAgainAfterRunStart();
    void folderKeepsItsLetterCase();
    void fileWithoutExtension();
    void missingFile();
    void refusedNames_data();
    void refusedNames();
    void existingRowKeepsItsMark();
    void clearRunScopes();
    void exportRunOnAWorkerThread();

    void exportFolder_data();
    void exportFolder();
    void homeFolder();
    void newProjectFolderWaitsToBeMade();
    void existingFilesAreNotOverwritten();
    void failingStepIsReported();
    void missingFolderIsOfferedNotReplaced_data();
    void missingFolderIsOfferedNotReplaced();
    void browseButton();
    void folderNameThatIsNoUtf8IsRefused_data();
    void folderNameThatIsNoUtf8IsRefused();
    void messagesInTheInterfaceLanguage_data();
    void messagesInTheInterfaceLanguage();

    void writeLastActivePage_data();
    void writeLastActivePage();
    void setLastActivePage();

private:
    // Owns the temporary folder. It is made in init and deleted in cleanup, so each test starts
    // empty.
    TestEnvironment* m_env = nullptr;
    // Collects every message box as boxes and hands out queued answers, folder-dialog results and
    // dialog titles, which the tests inspect.
    FakePrompter* m_prompter = nullptr;
    // Plays the page tree: key is the selected node, treeNodes the nodes that exist, and calls
    // records what the code asked of it.
    RecordingHost* m_host = nullptr;
    QString m_program; // a program folder of stand-in support files
};

// The project database is a fresh template copy per test, so schema and settings never leak
// between tests. The two support files are written under hilfe/ and hilfe/vok/ because
// export-folder preparation copies them to gvrnav.js and vok/gvrbanner.gif in the target.
void TestRegister::init()
{
    m_env = new TestEnvironment;
    m_prompter = new FakePrompter;
    QVERIFY(openOwnLanguageDb());
    m_host = new RecordingHost;
    const QString path = m_env->file(QStringLiteral("r.db"));
    QVERIFY(copyTemplate(path));
    QVERIFY(openProjectDb(path));
    m_program = m_env->file(QStringLiteral("programm"));
    writeFile(m_program + QStringLiteral("/hilfe/gvrnav.js"), "// nav");
    writeFile(m_program + QStringLiteral("/hilfe/vok/gvrbanner.gif"), "GIF89a");
    AppPaths::setProgramFolder(m_program);
}

// Clears the program folder first, so no later test sees a path about to vanish. The database file
// r.db lies in the environment's folder, so it is closed before the environment is deleted.
void TestRegister::cleanup()
{
    AppPaths::setProgramFolder(QString());
    closeProjectDb();
    delete m_host;
    delete m_prompter;
    delete m_env;
}

// One registration yields one row: pfad is the folder with a trailing slash, dateiname has no
// extension, erweiterung is the lowercased extension, and the given type is stored with übertragen
// set to 1.
void TestRegister::registerOnceThenAgainAfterRunStart()
{
    const QString file = m_env->file(QStringLiteral("exp/seite01.htm"));
    writeFile(file);
    QCOMPARE(dateiindatenbank(file, 1), RegisterResult::Added);
    QCOMPARE(dateiindatenbank(file, 1), RegisterResult::AlreadyListed);
    QCOMPARE(registerRows().size(), 1);
    const RegisterRow r = registerRows().first();
    QCOMPARE(r.pfad, m_env->file(QStringLiteral("exp/")));
    QCOMPARE(r.dateiname, QStringLiteral("seite01"));
    QCOMPARE(r.erweiterung.toString(), QStringLiteral("htm"));
    QCOMPARE(r.typ, 1);
    QCOMPARE(r.uebertragen, 1);
    // The stored date holds whole seconds, so the file time is compared with its milliseconds cut
    // off; for example 12:00:05.734 becomes 12:00:05.
    QCOMPARE(dbDateValue(r.datum),
        QFileInfo(file).lastModified().addMSecs(-QFileInfo(file).lastModified().time().msec()));

    // The mark is set to 0 first, to show that clearing the Site scope removes the row whatever
    // its mark, and that a new registration adds it again with mark 1.
    QVERIFY(execOn(dbProjekt(), QStringLiteral("UPDATE Dateien SET \"übertragen\" = 0")));
    QVERIFY(clearRegisterRun(RegisterScope::Site, m_env->file(QStringLiteral("exp"))));
    QVERIFY(registerRows().isEmpty());
    QCOMPARE(dateiindatenbank(file, 1), RegisterResult::Added);
    QCOMPARE(registerRows().first().uebertragen, 1);
    QVERIFY(m_prompter->boxes.isEmpty());
}

// The folder part keeps its letter case, while name and extension are lowercased: "Bild Eins.JPG"
// is stored as "bild eins" and "jpg".
void TestRegister::folderKeepsItsLetterCase()
{
    const QString file = m_env->file(QStringLiteral("Export/Vok/Bild Eins.JPG"));
    writeFile(file);
    QCOMPARE(dateiindatenbank(file, 2), RegisterResult::Added);
    const RegisterRow r = registerRows().first();
    QCOMPARE(r.pfad, m_env->file(QStringLiteral("Export/Vok/")));
    QCOMPARE(r.dateiname, QStringLiteral("bild eins"));
    QCOMPARE(r.erweiterung.toString(), QStringLiteral("jpg"));
    // The same name in other letter case finds the row.
    const QString other = m_env->file(QStringLiteral("Export/Vok/BILD EINS.jpg"));
    writeFile(other);
    QCOMPARE(dateiindatenbank(other, 2), RegisterResult::AlreadyListed);
    QCOMPARE(registerRows().size(), 1);
}

// A file without an extension is stored with a NULL erweiterung and is still found again on the
// second call.
void TestRegister::fileWithoutExtension()
{
    const QString file = m_env->file(QStringLiteral("exp/LIESMICH"));
    writeFile(file);
    QCOMPARE(dateiindatenbank(file, 1), RegisterResult::Added);
    QVERIFY(registerRows().first().erweiterung.isNull());
    QCOMPARE(dateiindatenbank(file, 1), RegisterResult::AlreadyListed);
    // a file of the same name with an extension is another file
    writeFile(file + QStringLiteral(".txt"));
    QCOMPARE(dateiindatenbank(file + QStringLiteral(".txt"), 1), RegisterResult::Added);
}

// A file that does not exist is reported in exactly one box with its full path and leaves no row.
void TestRegister::missingFile()
{
    const QString file = m_env->file(QStringLiteral("exp/fehlt.htm"));
    QCOMPARE(dateiindatenbank(file, 1), RegisterResult::Missing);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.first().text,
        QStringLiteral("Die Datei ") + file + QStringLiteral(" wurde nicht gefunden!"));
    QVERIFY(registerRows().isEmpty());
}

// %1 is replaced by the temporary folder in refusedNames. The relative row has no %1 and stays
// relative. \a is a control character inside the name.
void TestRegister::refusedNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("relative path") << "exp/seite.htm";
    QTest::newRow("control character") << "%1/exp/sei\ate.htm";
    QTest::newRow("parent folder") << "%1/exp/..";
    QTest::newRow("backslash") << "%1/exp/a\\b.htm";
    QTest::newRow("folder") << "%1/exp/";
    QTest::newRow("no name before the extension") << "%1/exp/.htm";
}

void TestRegister::refusedNames()
{
    QFETCH(QString, path);
    const QString full = path.contains(QStringLiteral("%1")) ? path.arg(m_env->path()) : path;
    QDir().mkpath(m_env->file(QStringLiteral("exp")));
    // Only absolute names that point at a file are created on disk, so each refusal comes from the
    // name and not from a missing file. The relative, folder and ".." rows get no file.
    if (full.startsWith(u'/') && !full.endsWith(u'/') && !full.endsWith(QStringLiteral("..")))
        writeFile(full);
    QCOMPARE(dateiindatenbank(full, 1), RegisterResult::Refused);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY(registerRows().isEmpty());
}

// Registering a file that is already listed leaves its row untouched, including an übertragen mark
// of 0.
void TestRegister::existingRowKeepsItsMark()
{
    const QString file = m_env->file(QStringLiteral("exp/vok/bild.jpg"));
    writeFile(file);
    QCOMPARE(dateiindatenbank(file, 2), RegisterResult::Added);
    QVERIFY(execOn(dbProjekt(), QStringLiteral("UPDATE Dateien SET \"übertragen\" = 0")));
    QCOMPARE(dateiindatenbank(file, 2), RegisterResult::AlreadyListed);
    QCOMPARE(registerRows().first().uebertragen, 0);
}

// fill rebuilds seven rows: the page and picture in exp/ and exp/vok/, their i-mode counterparts
// under exp/imode/, one row in another folder, and two rows without a pfad, of types 4 and 5.
void TestRegister::clearRunScopes()
{
    const QString exp = m_env->file(QStringLiteral("exp/"));
    const QString other = m_env->file(QStringLiteral("alt/"));
    auto add = [](const QString& pfad, const QString& name, int typ) {
        execOn(dbProjekt(),
            QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\") VALUES (?, "
                           "?, 'htm', ?)"),
            { pfad, name, typ });
    };
    auto names = [] {
        QStringList out;
        for (const RegisterRow& r : registerRows())
            out << r.dateiname;
        return out;
    };
    auto fill = [&] {
        execOn(dbProjekt(), QStringLiteral("DELETE FROM Dateien"));
        add(exp, QStringLiteral("seite"), 1);
        add(exp + QStringLiteral("vok/"), QStringLiteral("bild"), 2);
        add(exp + QStringLiteral("imode/"), QStringLiteral("iseite"), 1);
        add(exp + QStringLiteral("imode/vok/"), QStringLiteral("ibild"), 2);
        add(other, QStringLiteral("veraltet"), 1);
        execOn(dbProjekt(),
            QStringLiteral("INSERT INTO Dateien (dateiname, \"dateityp-id\") VALUES ('server', 4)"));
        execOn(dbProjekt(),
            QStringLiteral("INSERT INTO Dateien (dateiname, \"dateityp-id\") VALUES ('servervok', 5)"));
    };
    fill();
    // A run into one folder keeps what the register knows of another.
    QVERIFY(clearRegisterRun(RegisterScope::Site, m_env->file(QStringLiteral("exp"))));
    QCOMPARE(names(), QStringList({ "iseite", "ibild", "veraltet", "server", "servervok" }));
    fill();
    // The IMode scope, given exp/ with a slash, removes only the rows under exp/imode/ and
    // exp/imode/vok/.
    QVERIFY(clearRegisterRun(RegisterScope::IMode, exp));
    QCOMPARE(names(), QStringList({ "seite", "bild", "veraltet", "server", "servervok" }));
}

void TestRegister::exportRunOnAWorkerThread()
{
    // An export run working off the main thread replaces its rows, registers its files and
    // reads and stamps its settings row like one on the main thread.
    const QString exp = m_env->file(QStringLiteral("exp/"));
    const QString file = exp + QStringLiteral("seite01.htm");
    writeFile(file);
    // A stale row in the same folder shows that the worker's clear removes what an earlier run
    // left.
    QVERIFY(execOn(dbProjekt(),
        QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\") VALUES (?, "
                       "'alt', 'htm', 1)"),
        { exp }));
    QVERIFY(writeSetting(QStringLiteral("Titel"), QStringLiteral("Meine Seite")));
    bool cleared = false, stamped = false;
    RegisterResult added = RegisterResult::Failed;
    std::optional<QString> title;
    int pages = -1;
    // The lambda writes the test's locals by reference. They are read only after wait returns,
    // when the thread has finished.
    QThread* worker = QThread::create([&] {
        cleared = clearRegisterRun(RegisterScope::Site, exp);
        added = dateiindatenbank(file, 1);
        title = readSetting(QStringLiteral("Titel"));
        pages = int(allPages().size());
        stamped = writeSetting(QStringLiteral("lastgendate"), QStringLiteral("2024-05-01T12:00:00"));
        // Called as the thread's last step, after all of its database calls.
        releaseProjectDbForThread();
    });
    worker->start();
    // wait gives false if the thread is still running after ten seconds, so a stuck worker fails
    // the test rather than hanging it.
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(cleared);
    QCOMPARE(added, RegisterResult::Added);
    QCOMPARE(title, std::optional<QString>(QStringLiteral("Meine Seite")));
    // The template copy is expected to hold exactly one page, read here from the worker thread.
    QCOMPARE(pages, 1);
    QVERIFY(stamped);
    QCOMPARE(registerRows().size(), 1);
    QCOMPARE(registerRows().first().dateiname, QStringLiteral("seite01"));
    QCOMPARE(readSetting(QStringLiteral("lastgendate")),
        std::optional<QString>(QStringLiteral("2024-05-01T12:00:00")));
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestRegister::exportFolder_data()
{
    QTest::addColumn<QString>("box"); // %1 is the temporary folder
    QTest::addColumn<bool>("createFirst"); // the named folder exists (empty)
    QTest::addColumn<QString>("expected"); // %1 temporary folder, %2 data folder
    // The rows cover the forms a typed name can take: a trailing slash is added, surrounding
    // blanks are trimmed, a relative name is resolved against HOME, and an empty box falls back to
    // exportpfad/ in the data folder.
    QTest::newRow("existing empty folder") << "%1/site/" << true << "%1/site/";
    QTest::newRow("without trailing slash") << "%1/site" << true << "%1/site/";
    QTest::newRow("blanks around") << "  %1/site/ " << true << "%1/site/";
    // A name typed without its folder lies in the home folder (here the temporary folder).
    QTest::newRow("relative path: in the home folder") << "site/" << true << "%1/site/";
    QTest::newRow("relative path without slash") << "site" << true << "%1/site/";
    QTest::newRow("empty box") << "" << false << "%2/exportpfad/";
}

void TestRegister::exportFolder()
{
    QFETCH(QString, box);
    QFETCH(bool, createFirst);
    QFETCH(QString, expected);
    const QString tmp = m_env->path();
    const QString data = AppPaths::dataFolder();
    if (createFirst)
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/site")));
    const QString boxText = box.contains(QStringLiteral("%1")) ? box.arg(tmp) : box;
    // Each expected value holds either %1 or %2, so exactly one of them is filled.
    const QString want = expected.contains(QStringLiteral("%1"))
        ? expected.arg(tmp)
        : QString(expected).replace(QStringLiteral("%2"), data);
    // HOME is swapped only around the call, because relative names are resolved against it.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", tmp.toUtf8());
    const QString got = tbpfadexport_LostFocus(boxText);
    qputenv("HOME", home);
    QCOMPARE(got, want);
    QCOMPARE(AktExportpfad, want);
    // Preparation made the vok subfolder and copied both support files from the program folder
    // into the result.
    QVERIFY(QFileInfo(want + QStringLiteral("vok")).isDir());
    QCOMPARE(readFile(want + QStringLiteral("gvrnav.js")), QByteArray("// nav"));
    QCOMPARE(readFile(want + QStringLiteral("vok/gvrbanner.gif")), QByteArray("GIF89a"));
    QVERIFY(m_prompter->boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(tmp + QStringLiteral("/nichtda")));
}

void TestRegister::homeFolder()
{
    // A leading ~ is expanded to HOME, here the temporary folder.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", m_env->path().toUtf8());
    QVERIFY(QDir().mkpath(m_env->file(QStringLiteral("Galvora/export"))));
    const QString got = tbpfadexport_LostFocus(QStringLiteral("~/Galvora/export/"));
    qputenv("HOME", home);
    QCOMPARE(got, m_env->file(QStringLiteral("Galvora/export/")));
    QVERIFY(QFileInfo::exists(got + QStringLiteral("gvrnav.js")));
}

// The folder a new project names is the visible one the wizard proposes: opening the project
// makes nothing for it, hidden or not, and asks nothing; the first run that needs it makes it.
void TestRegister::newProjectFolderWaitsToBeMade()
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", m_env->path().toUtf8());
    // The guard restores HOME even when a failing QCOMPARE returns from the test early.
    auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
    const QString folder = m_env->file(QStringLiteral("Galvora/export/"));
    // Both the tilde form and the absolute form resolve to the same not-yet-made folder, which
    // exportFolderMissing does not treat as missing.
    for (const QString &box : {QStringLiteral("~/Galvora/export/"), folder}) {
        QCOMPARE(tbpfadexport_LostFocus(box), folder);
        QCOMPARE(AktExportpfad, folder);
        QVERIFY(!exportFolderMissing(box));
    }
    QVERIFY(m_prompter->boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(AppPaths::dataFolder() + QStringLiteral("/exportpfad")));
    // Another missing folder is not made by it.
    QCOMPARE(makeDefaultExportFolder(m_env->file(QStringLiteral("nichtda/"))), QString());
    QVERIFY(!QFileInfo::exists(m_env->file(QStringLiteral("nichtda"))));
    QCOMPARE(makeDefaultExportFolder(folder), QString());
    QVERIFY(QFileInfo(folder + QStringLiteral("vok")).isDir());
    QCOMPARE(readFile(folder + QStringLiteral("gvrnav.js")), QByteArray("// nav"));
    QVERIFY(!QFileInfo::exists(AppPaths::dataFolder() + QStringLiteral("/exportpfad")));
}

// A support file the user already has in the target keeps its content, while the missing banner is
// still copied.
void TestRegister::existingFilesAreNotOverwritten()
{
    const QString site = m_env->file(QStringLiteral("site/"));
    writeFile(site + QStringLiteral("gvrnav.js"), "eigene");
    QCOMPARE(tbpfadexport_LostFocus(site), site);
    QCOMPARE(readFile(site + QStringLiteral("gvrnav.js")), QByteArray("eigene"));
    QCOMPARE(readFile(site + QStringLiteral("vok/gvrbanner.gif")), QByteArray("GIF89a"));
    // without the support files in the program folder nothing is copied, and that is no failure
    const QString other = m_env->file(QStringLiteral("other/"));
    QDir().mkpath(other);
    // Removing the program's gvrnav.js shows that a missing source is skipped without a box.
    QFile::remove(m_program + QStringLiteral("/hilfe/gvrnav.js"));
    QCOMPARE(tbpfadexport_LostFocus(other), other);
    QVERIFY(!QFileInfo::exists(other + QStringLiteral("gvrnav.js")));
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestRegister::failingStepIsReported()
{
    const QString site = m_env->file(QStringLiteral("site/"));
    // A plain file named vok blocks the vok subfolder, which makes the first preparation step
    // fail.
    writeFile(site + QStringLiteral("vok"), "eine Datei, kein Ordner");
    // prepareExportFolder still returns the folder, together with a failure text naming vok. The
    // copy steps after it do not run.
    const ExportFolderPreparation r = prepareExportFolder(site);
    QCOMPARE(r.folder, site);
    QVERIFY(r.failure.contains(QStringLiteral("vok")));
    QVERIFY(!QFileInfo::exists(site + QStringLiteral("gvrnav.js"))); // later steps skipped
    // Through the focus handler the same failure becomes one box, yet the folder is still kept as
    // AktExportpfad.
    QCOMPARE(tbpfadexport_LostFocus(site), site);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(AktExportpfad, site);
}

void TestRegister::missingFolderIsOfferedNotReplaced_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("chosen"); // the folder dialog's answer ("" cancelled)
    QTest::addColumn<QString>("expected"); // %1 the temporary folder
    // answer is the box reply. MsgBox::None stands for a box that could not be shown. Only Yes
    // creates the missing folder.
    QTest::newRow("create it") << int(MsgBox::Yes) << "" << "%1/nichtda/";
    QTest::newRow("choose another") << int(MsgBox::No) << "%1/anderer" << "%1/anderer/";
    QTest::newRow("choose, then cancel the dialog") << int(MsgBox::No) << "" << "%1/nichtda/";
    QTest::newRow("cancel") << int(MsgBox::Cancel) << "" << "%1/nichtda/";
    QTest::newRow("no box could be shown") << int(MsgBox::None) << "" << "%1/nichtda/";
}

// A named export folder that does not exist (an unplugged disk, a renamed folder) is said,
// with the offer to create it or to choose another; it is never replaced by the hidden folder
// of the program's data, and nothing is made unless the user chooses so.
void TestRegister::missingFolderIsOfferedNotReplaced()
{
    QFETCH(int, answer);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    const QString tmp = m_env->path();
    const QString missing = tmp + QStringLiteral("/nichtda/");
    // A chosen folder exists beforehand, as a dialog would only return an existing one.
    if (!chosen.isEmpty())
        QVERIFY(QDir().mkpath(chosen.arg(tmp)));
    // One box answer and one dialog result are queued. An empty folder is queued as a cancelled
    // dialog.
    m_prompter->answers << answer;
    m_prompter->folders << (chosen.isEmpty() ? QString() : chosen.arg(tmp));
    // userChose starts true, so the test sees whether the call sets it to false.
    bool userChose = true;
    const QString got = tbpfadexport_LostFocus(missing, &userChose);
    QCOMPARE(got, expected.arg(tmp));
    QCOMPARE(AktExportpfad, got);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY2(m_prompter->boxes.first().text.contains(QDir::toNativeSeparators(missing)),
             qPrintable(m_prompter->boxes.first().text));
    // made is true for Yes or a folder picked in the dialog. For example, "choose, then cancel" is
    // No with "": made is false, the result stays nichtda/ and userChose becomes false.
    const bool made = answer == MsgBox::Yes || !chosen.isEmpty();
    QCOMPARE(userChose, made);
    // Only the Yes answer leaves the missing folder created on disk.
    QCOMPARE(QFileInfo(missing).isDir(), answer == MsgBox::Yes);
    if (made)
        QCOMPARE(readFile(got + QStringLiteral("vok/gvrbanner.gif")), QByteArray("GIF89a"));
    // No answer falls back to exportpfad in the data folder.
    QVERIFY(!QFileInfo::exists(AppPaths::dataFolder() + QStringLiteral("/exportpfad")));
}

void TestRegister::browseButton()
{
    // Three dialog results: a cancelled one keeps the old path, a folder without a slash gains
    // one, and a folder with a slash is kept as it is.
    m_prompter->folders << QString() << m_env->file(QStringLiteral("gewaehlt"))
                        << m_env->file(QStringLiteral("mit/"));
    QCOMPARE(cbpfad_Click(QStringLiteral("/alt/")), QStringLiteral("/alt/"));
    QCOMPARE(cbpfad_Click(QStringLiteral("/alt/")), m_env->file(QStringLiteral("gewaehlt/")));
    QCOMPARE(cbpfad_Click(QStringLiteral("/alt/")), m_env->file(QStringLiteral("mit/")));
    QCOMPARE(m_prompter->dialogTitles.first(), QStringLiteral("Wählen Sie ein Export-Verzeichnis aus ..."));
    // The change handler trims the text and stores it straight into AktExportpfad.
    tbpfadexport_Change(QStringLiteral(" /x/y/ "));
    QCOMPARE(AktExportpfad, QStringLiteral("/x/y/"));
}

void TestRegister::folderNameThatIsNoUtf8IsRefused_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("create it") << int(MsgBox::Yes);
    QTest::newRow("no box could be shown") << int(MsgBox::None);
}

// A folder whose name holds bytes that are not UTF-8 comes back from the dialog with U+FFFD in
// their place: that text names no folder that exists, and the program never makes it beside
// the real one; it says why instead.
void TestRegister::folderNameThatIsNoUtf8IsRefused()
{
    QFETCH(int, answer);
    // The folder name is built as raw bytes with a byte that is not UTF-8, so decoding it in named
    // must yield U+FFFD.
    const QByteArray real = QFile::encodeName(m_env->path()) + "/ordner-\xff";
    // The POSIX mkdir makes the folder from the raw bytes, bypassing QString, so the real folder
    // exists under its undecodable name.
    QCOMPARE(::mkdir(real.constData(), 0755), 0);
    const QString named = QFile::decodeName(real) + QLatin1Char('/');
    QVERIFY(named.contains(QChar::ReplacementCharacter));
    // Answers are queued for up to two boxes, so each reply path runs to its end.
    m_prompter->answers << answer << answer;
    bool userChose = true;
    tbpfadexport_LostFocus(named, &userChose);
    QVERIFY(!userChose);
    QVERIFY(!QFileInfo::exists(named));
    struct stat st;
    QCOMPARE(::stat(real.constData(), &st), 0);
    QCOMPARE(::rmdir(real.constData()), 0); // empty: nothing was written into it either
    QVERIFY(!m_prompter->boxes.isEmpty());
    // The last box gives the UTF-8 reason. The folder path itself is not checked for.
    QVERIFY2(m_prompter->boxes.last().text.contains(QStringLiteral("UTF-8")), qPrintable(m_prompter->boxes.last().text));
}

void TestRegister::messagesInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("what");
    // Six rows: each of the three box-raising cases in German and in English.
    for (const QString language : { QStringLiteral("GER"), QStringLiteral("ENG") })
        for (const QString what : { QStringLiteral("vok blocked"), QStringLiteral("missing file"),
                                    QStringLiteral("refused name") })
            QTest::addRow("%s %s", qPrintable(language), qPrintable(what)) << language << what;
}

// The boxes of the export folder and the register speak the interface language; the German
// texts stay as they were.
void TestRegister::messagesInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, what);
    // The language is set before the box is raised, because the text is chosen when the box is
    // built.
    AktSprache = language;
    const bool german = language == QLatin1String("GER");
    QString expected;
    QString path; // the user's own words in the text
    if (what == QLatin1String("vok blocked")) {
        const QString site = m_env->file(QStringLiteral("site/"));
        writeFile(site + QStringLiteral("vok"), "eine Datei, kein Ordner");
        tbpfadexport_LostFocus(site);
        path = site;
        expected = german ? QStringLiteral("Der Exportpfad %1 konnte nicht vollständig vorbereitet werden:\nDer Ordner "
                                           "%1vok/ kann nicht angelegt werden.")
                                .arg(site)
                          : QString();
    } else if (what == QLatin1String("missing file")) {
        const QString file = m_env->file(QStringLiteral("exp/fehlt.htm"));
        QCOMPARE(dateiindatenbank(file, 1), RegisterResult::Missing);
        path = file;
        expected = german ? QStringLiteral("Die Datei %1 wurde nicht gefunden!").arg(file) : QString();
    } else {
        path = QStringLiteral("exp/seite.htm");
        QCOMPARE(dateiindatenbank(path, 1), RegisterResult::Refused);
        expected = german ? QStringLiteral("Die Datei exp/seite.htm hat keinen zulässigen Namen und wird nicht "
                                           "registriert.")
                          : QString();
    }
    // Reset to German before any check, so a failed QCOMPARE that returns early cannot leave
    // English for later tests.
    AktSprache = QStringLiteral("GER");
    QCOMPARE(m_prompter->boxes.size(), 1);
    // German texts must match word for word. English ones are checked only for the absence of
    // German words and the presence of English ones.
    if (german) {
        QCOMPARE(m_prompter->boxes.first().text, expected);
        return;
    }
    QString text = m_prompter->boxes.first().text;
    // The user's path is removed first, because its folder names could otherwise count as German
    // words.
    text.remove(path);
    QVERIFY2(!text.contains(fixture::germanWords()), qPrintable(text));
    QVERIFY2(text.contains(fixture::englishWords()), qPrintable(text));
}

void TestRegister::writeLastActivePage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("rowExists");
    QTest::addColumn<QString>("stored"); // "" for no row
    // The key's leading @ is dropped when stored. An empty key stores the home page "00". Without
    // a LastActivePage row nothing is written, and "" stands for the absent row.
    QTest::newRow("a page") << "@0102" << true << "0102";
    QTest::newRow("empty key stores the home page") << "" << true << "00";
    QTest::newRow("no row: nothing written") << "@0102" << false << "";
}

void TestRegister::writeLastActivePage()
{
    QFETCH(QString, key);
    QFETCH(bool, rowExists);
    QFETCH(QString, stored);
    if (rowExists)
        QVERIFY(writeSetting(QStringLiteral("LastActivePage"), QStringLiteral("01")));
    // The host's key is the node the write reads as the current page.
    m_host->key = key;
    WriteLastActivePage();
    QCOMPARE(readSetting(QStringLiteral("LastActivePage")).value_or(QString()), stored);
    QVERIFY(m_prompter->boxes.isEmpty());
}

// With no row, the first call adds "00" and makes no call on the host.
void TestRegister::setLastActivePage()
{
    // no row: the row is added with "00" and nothing is selected
    SetLastActivePage();
    QCOMPARE(readSetting(QStringLiteral("LastActivePage")), std::optional<QString>(QStringLiteral("00")));
    QVERIFY(m_host->calls.isEmpty());

    // The stored value carries blanks, which are trimmed to 0102 before the node key @0102 is
    // formed.
    QVERIFY(writeSetting(QStringLiteral("LastActivePage"), QStringLiteral(" 0102 ")));
    m_host->treeNodes = QStringList { QStringLiteral("@00"), QStringLiteral("@01") };
    m_host->key = QStringLiteral("@01");
    SetLastActivePage(); // node not in the tree: nothing changes
    QCOMPARE(m_host->key, QStringLiteral("@01"));
    // With @0102 missing from the tree, the host records the events call and the select attempt,
    // but its key stays @01.
    QCOMPARE(m_host->calls, QStringList({ "events", "select:@0102" }));

    // Once the node exists, selection succeeds and lastActivePageId gives the id without the @.
    m_host->treeNodes << QStringLiteral("@0102");
    SetLastActivePage();
    QCOMPARE(m_host->key, QStringLiteral("@0102"));
    QCOMPARE(lastActivePageId(), QStringLiteral("0102"));
    QVERIFY(m_prompter->boxes.isEmpty());
}

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"
