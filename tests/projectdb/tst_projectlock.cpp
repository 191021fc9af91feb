// One window per project: a project file open for changes in one process is not opened for
// changes by another (under any home folder, by any path), that other can look at it without
// writing a byte into it, and a holder that was killed holds nothing.
//
// The second window is a real second process (tests/fixtures/secondwindow.h).

#include "fakes.h"
#include "pagemove.h"
#include "projectdb.h"
#include "projectfixture.h"
#include "projecthost.h"
#include "projectlock.h"
#include "projectopen.h"
#include "secondwindow.h"
#include "testenv.h"
#include "unprivileged.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString thisUser()
{
    const struct passwd *p = ::getpwuid(::geteuid());
    return p ? QString::fromLocal8Bit(p->pw_name) : QString();
}

quint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A host that answers the question about a held project as the test says.
class ChoosingHost : public ProjectHost
{
public:
    ProjectInUseChoice choice = ProjectInUseChoice::Cancel;
    QList<ProjectHolder> asked;
    int accessShown = 0;
    ProjectInUseChoice projectInUse(const QString &, const ProjectHolder &holder) override
    {
        asked << holder;
        return choice;
    }
    void projectAccessChanged() override { ++accessShown; }
};

} // namespace

class TestProjectLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondWindowCannotChangeTheProject_data();
    void secondWindowCannotChangeTheProject();
    void killedHolderHoldsNothing();
    void viewOpensNothingForWriting();
    void heldProjectAsksTheUser_data();
    void heldProjectAsksTheUser();
    void foreignFileAtTheHoldersNameIsLeftAlone_data();
    void foreignFileAtTheHoldersNameIsLeftAlone();
    void usersOwnFileIsNotWrittenThroughAHardLink();
    void noLockAsksWhetherToOpen_data();
    void noLockAsksWhetherToOpen();
    void anotherUsersLeftLockIsTakenOver();
    void lockFileTextIsOnlyADescription_data();
    void lockFileTextIsOnlyADescription();

private:
    // The project p.db with the pages of the example, open for changes here.
    void makeProject();
    QString m_project;
    QByteArray m_runtime; // the XDG_RUNTIME_DIR the test started with
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
};

void TestProjectLock::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The user's runtime folder, private to it, where a holder also leaves its text.
    const QString runtime = m_env->file(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    m_prompter = std::make_unique<FakePrompter>();
    m_prompter->defaultAnswer = MsgBox::Cancel;
    ProjectLock::setUnavailableForTests(false);
}

void TestProjectLock::cleanup()
{
    closeProjectDb();
    setProjectHost(nullptr);
    ProjectLock::setUnavailableForTests(false);
    m_prompter.reset();
    m_env.reset();
    if (m_runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_runtime);
}

void TestProjectLock::makeProject()
{
    QVERIFY(QDir().mkpath(m_env->file(QStringLiteral("projekte"))));
    m_project = m_env->file(QStringLiteral("projekte/p.db"));
    QVERIFY(copyTemplate(m_project));
    QVERIFY(openProjectDb(m_project));
    QVERIFY(setPages(pagesOf({QStringLiteral("00=Start"), QStringLiteral("01=Seite 1"), QStringLiteral("02=Seite 2"),
                              QStringLiteral("03=Seite 3")})));
}

void TestProjectLock::secondWindowCannotChangeTheProject_data()
{
    QTest::addColumn<QString>("how"); // how the second window names the project
    QTest::addColumn<bool>("otherHome");
    QTest::newRow("same path, same home") << QString() << false;
    QTest::newRow("another home, the file through a link") << QStringLiteral("file-link") << true;
    QTest::newRow("another home, the folder through a link") << QStringLiteral("folder-link") << true;
    QTest::newRow("another home, a hard link") << QStringLiteral("hard-link") << true;
    QTest::newRow("a hard link beside it") << QStringLiteral("hard-link-beside") << false;
}

void TestProjectLock::secondWindowCannotChangeTheProject()
{
    QFETCH(QString, how);
    QFETCH(bool, otherHome);
    makeProject();
    const QString home = m_env->file(QStringLiteral("home2"));
    QVERIFY(QDir().mkpath(home));
    QString name = m_project;
    if (how == QLatin1String("file-link")) {
        name = home + QStringLiteral("/mein-projekt.db");
        QVERIFY(QFile::link(m_project, name));
    } else if (how == QLatin1String("folder-link")) {
        QVERIFY(QFile::link(m_env->file(QStringLiteral("projekte")), home + QStringLiteral("/Projekte")));
        name = home + QStringLiteral("/Projekte/p.db");
    } else if (how.startsWith(QLatin1String("hard-link"))) {
        name = how == QLatin1String("hard-link") ? home + QStringLiteral("/mein-projekt.db")
                                                 : m_env->file(QStringLiteral("projekte/p-kopie.db"));
        QCOMPARE(::link(QFile::encodeName(m_project).constData(), QFile::encodeName(name).constData()), 0);
    }
    // In this process too, no other name of the file takes its lock.
    QCOMPARE(ProjectLock(name).state(), ProjectLock::State::Busy);

    SecondWindow second(name, QStringLiteral("changes"), otherHome ? home : QString());
    QVERIFY2(!second.opened(), "the second window opened the project for changes");
    QCOMPARE(second.errorKind(), int(ProjectOpenError::InUse));
    QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());

    // The first window moves "Seite 3" before "Seite 1" and changes a page.
    QVERIFY(MovePage(QStringLiteral("03"), QStringLiteral("00"), 1));
    QCOMPARE(pageMap().value(QStringLiteral("01")), QStringLiteral("Seite 3"));
    PageRecord edited;
    edited.id = QStringLiteral("02");
    edited.ueberschrift = QStringLiteral("Seite 1 bearbeitet");
    edited.html = QStringLiteral("<p>neu</p>");
    QCOMPARE(writePage(edited), PageWriteResult::Written);
    const QMap<QString, QString> first = pageMap();
    const QByteArray before = fileHash(m_project);

    // The second window as a view: it sees what the first saved, and writes nothing.
    SecondWindow view(name, QStringLiteral("view"), otherHome ? home : QString());
    QVERIFY(view.opened());
    QCOMPARE(view.ask(QStringLiteral("read 02")), (QStringList{QStringLiteral("1"), QStringLiteral("Seite"),
                                                               QStringLiteral("1"), QStringLiteral("bearbeitet")}));
    for (const QString &command : {QStringLiteral("save 01 Seite-1-alt"), QStringLiteral("save 04 neu"),
                                   QStringLiteral("setting Titel anders"), QStringLiteral("delete 02"),
                                   QStringLiteral("move 01 03")})
        QVERIFY2(!view.did(command), qPrintable(command));
    QVERIFY(view.did(QStringLiteral("quit")));
    QCOMPARE(fileHash(m_project), before);
    QCOMPARE(pageMap(), first);
    // Every page exactly once.
    QStringList headings = pageMap().values();
    headings.sort();
    QCOMPARE(headings, (QStringList{QStringLiteral("Seite 1 bearbeitet"), QStringLiteral("Seite 2"),
                                    QStringLiteral("Seite 3"), QStringLiteral("Start")}));
}

void TestProjectLock::killedHolderHoldsNothing()
{
    makeProject();
    closeProjectDb();
    const QString lockFile = ProjectLock::lockFileFor(m_project);
    QVERIFY(!QFileInfo::exists(lockFile));

    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    ProjectOpenError error;
    QVERIFY(!openProjectDb(m_project, &error));
    QCOMPARE(error.kind, ProjectOpenError::InUse);
    // The refusal names the holder: its process, user and computer.
    QCOMPARE(error.holder.pid, holder.pid());
    QCOMPARE(error.holder.user, thisUser());
    QCOMPARE(error.holder.host, QSysInfo::machineHostName());
    QVERIFY2(error.text.contains(QString::number(holder.pid())), qPrintable(error.text));

    holder.kill();
    QVERIFY(QFileInfo::exists(lockFile)); // what a killed window leaves behind
    QVERIFY2(openProjectDb(m_project, &error), qPrintable(error.text));
    QVERIFY(!projectReadOnly());
    QFile file(lockFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("pid=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    // Now this process holds it: another window is refused again.
    SecondWindow again(m_project, QStringLiteral("changes"));
    QVERIFY(!again.opened());
    QCOMPARE(again.holderPid(), QCoreApplication::applicationPid());
    closeProjectDb();
    QVERIFY(!QFileInfo::exists(lockFile)); // a window that closes takes its texts with it
    QVERIFY(QDir(m_env->file(QStringLiteral("runtime"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestProjectLock::viewOpensNothingForWriting()
{
    makeProject();
    closeProjectDb();
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    QVERIFY(openProjectDb(m_project, nullptr, ProjectAccess::ReadOnly));
    QVERIFY(ProjectLock::currentHolder(m_project));
    // Every descriptor of this process on the project is open for reading only.
    int seen = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != m_project)
            continue;
        ++seen;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QByteArray flags = info.readAll().split('\n').value(1).split('\t').last().trimmed();
        QCOMPARE(flags.toInt(nullptr, 8) & O_ACCMODE, O_RDONLY);
    }
    QVERIFY(seen > 0);
}

void TestProjectLock::heldProjectAsksTheUser_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("open");       // the project open afterwards ("" none, "p" held one, "q" other)
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("cancel: nothing is opened") << int(ProjectInUseChoice::Cancel) << QString() << false;
    QTest::newRow("the other window: nothing is opened here") << int(ProjectInUseChoice::SwitchedToOther) << QString() << false;
    QTest::newRow("a view of it") << int(ProjectInUseChoice::ReadOnly) << QStringLiteral("p") << true;
    QTest::newRow("another project, for changes") << int(ProjectInUseChoice::OpenAnother) << QStringLiteral("q") << false;
}

void TestProjectLock::heldProjectAsksTheUser()
{
    QFETCH(int, choice);
    QFETCH(QString, open);
    QFETCH(bool, readOnly);
    makeProject();
    const QString other = m_env->file(QStringLiteral("projekte/q.db"));
    QVERIFY(copyTemplate(other));
    closeProjectDb();
    const QByteArray before = fileHash(m_project);

    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    ChoosingHost host;
    host.choice = ProjectInUseChoice(choice);
    setProjectHost(&host);
    m_prompter->files.enqueue(other);
    const bool opened = DialogOpenChangeNewDB(m_project);
    QCOMPARE(host.asked.size(), 1);
    QCOMPARE(host.asked.first().pid, holder.pid());
    QCOMPARE(opened, !open.isEmpty());
    QCOMPARE(dbProjektPfad(), open.isEmpty() ? QString() : open == QLatin1String("p") ? m_project : other);
    QCOMPARE(projectReadOnly(), readOnly);
    QCOMPARE(host.accessShown, open.isEmpty() ? 0 : 1);
    // A view upgrades, prepares and stores nothing, not even the page shown last.
    closeProjectDb();
    QCOMPARE(fileHash(m_project), before);
}

void TestProjectLock::foreignFileAtTheHoldersNameIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a user's file") << QStringLiteral("link");
    QTest::newRow("a hard link to a user's file") << QStringLiteral("hard-link");
    QTest::newRow("a user's own file of that name") << QStringLiteral("file");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a named pipe") << QStringLiteral("fifo");
}

void TestProjectLock::foreignFileAtTheHoldersNameIsLeftAlone()
{
    QFETCH(QString, kind);
    makeProject();
    closeProjectDb();
    const QString lockFile = ProjectLock::lockFileFor(m_project);
    const QString victim = m_env->file(QStringLiteral("bashrc"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("export PATH\n");
    }
    const QByteArray name = QFile::encodeName(lockFile);
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(victim, lockFile));
    else if (kind == QLatin1String("hard-link"))
        QCOMPARE(::link(QFile::encodeName(victim).constData(), name.constData()), 0);
    else if (kind == QLatin1String("file"))
        QVERIFY(QFile::copy(victim, lockFile));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(lockFile));
    else
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    struct stat before;
    QCOMPARE(::lstat(name.constData(), &before), 0);

    // The lock is the project file's: the project is held all the same, described only in the
    // user's runtime folder.
    ProjectOpenError error;
    QVERIFY2(openProjectDb(m_project, &error), qPrintable(error.text));
    QVERIFY(!projectReadOnly());
    SecondWindow second(m_project, QStringLiteral("changes"));
    QVERIFY(!second.opened());
    QCOMPARE(second.errorKind(), int(ProjectOpenError::InUse));
    QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
    closeProjectDb();

    // Nothing at that name was written, replaced or removed.
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("export PATH\n"));
    struct stat after;
    QCOMPARE(::lstat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    if (S_ISREG(after.st_mode)) {
        QFile at(lockFile);
        QVERIFY(at.open(QIODevice::ReadOnly));
        QCOMPARE(at.readAll(), QByteArray("export PATH\n"));
    }
}

void TestProjectLock::noLockAsksWhetherToOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("yes: for changes all the same") << int(MsgBox::Yes) << true << false;
    QTest::newRow("no: as a view") << int(MsgBox::No) << true << true;
    QTest::newRow("cancel: not at all") << int(MsgBox::Cancel) << false << false;
    QTest::newRow("no box: not at all") << int(MsgBox::None) << false << false;
}

void TestProjectLock::noLockAsksWhetherToOpen()
{
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(bool, readOnly);
    makeProject();
    closeProjectDb();
    ProjectLock::setUnavailableForTests(true);
    m_prompter->answers.enqueue(answer);
    QCOMPARE(DialogOpenChangeNewDB(m_project), opened);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY2(m_prompter->boxes.first().text.contains(m_project),
             qPrintable(m_prompter->boxes.first().text));
    QCOMPARE(dbProjekt().isValid(), opened);
    QCOMPARE(projectReadOnly(), readOnly);
}

void TestProjectLock::anotherUsersLeftLockIsTakenOver()
{
    // A lock file this user cannot write, left by a window that was killed (another user's,
    // naming that window): this user's window takes the project, and the lock file then names
    // it, not the other one.
    UnprivilegedRun run;
    const QString project = run.file(QStringLiteral("p.db"));
    QVERIFY(copyTemplate(project));
    const QString lockFile = ProjectLock::lockFileFor(project);
    {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("program=Galvora\npid=1\nhost=anderswo\nuser=jemand\n");
    }
    QVERIFY2(run.exec([&] {
        QVERIFY(QFile::setPermissions(lockFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(!QFile(lockFile).open(QIODevice::ReadWrite));
        ProjectOpenError error;
        QVERIFY2(openProjectDb(project, &error), qPrintable(error.text));
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("pid=" + QByteArray::number(::getpid()) + '\n'));
        closeProjectDb();
        QVERIFY(!QFileInfo::exists(lockFile));
    }),
             qPrintable(run.message()));
}

void TestProjectLock::usersOwnFileIsNotWrittenThroughAHardLink()
{
    // As the user the window runs as: a hard link to that user's own file (which the user may
    // write) at the name of the holder's text; the window holds the project without writing a
    // byte into the file.
    UnprivilegedRun run;
    const QString project = run.file(QStringLiteral("p.db"));
    QVERIFY(copyTemplate(project));
    const QString lockFile = ProjectLock::lockFileFor(project);
    const QString bashrc = run.file(QStringLiteral(".bashrc"));
    {
        QFile f(bashrc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("export PATH\n");
    }
    QCOMPARE(::link(QFile::encodeName(bashrc).constData(), QFile::encodeName(lockFile).constData()), 0);
    QVERIFY2(run.exec([&] {
        QVERIFY(QFile(bashrc).open(QIODevice::ReadWrite)); // the user may write it
        ProjectOpenError error;
        QVERIFY2(openProjectDb(project, &error), qPrintable(error.text));
        QVERIFY(!projectReadOnly());
        closeProjectDb();
        QFile f(bashrc);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("export PATH\n"));
        QVERIFY(QFileInfo::exists(lockFile));
    }),
             qPrintable(run.message()));
}

void TestProjectLock::lockFileTextIsOnlyADescription_data()
{
    QTest::addColumn<QByteArray>("text"); // what the held lock file says; %pid: the holder's, %dead: a process gone
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("here");
    QTest::newRow("markup in a name is no markup")
        << QByteArray("program=Galvora\npid=%pid\nhost=%host\nuser=<b>anna</b>\ninode=%ino\n") << true
        << QStringLiteral("bannab") << true;
    QTest::newRow("a right-to-left override in the user")
        << QByteArray("program=Galvora\npid=%pid\nhost=%host\nuser=anna\xe2\x80\xaetxt.exe\ninode=%ino\n") << true
        << QStringLiteral("annatxt.exe") << true;
    QTest::newRow("a host that reads as more of the sentence")
        << QByteArray("program=Galvora\npid=%dead\nhost=atlas), Benutzer root (seit\xe2\x80\x8f 10:00\nuser=anna\ninode=%ino\n")
        << true << QStringLiteral("anna") << false;
    QTest::newRow("a process of this computer that no longer runs names nobody")
        << QByteArray("program=Galvora\npid=%dead\nhost=%host\nuser=anna\ninode=%ino\n") << false << QString() << true;
    QTest::newRow("another computer")
        << QByteArray("program=Galvora\npid=%dead\nhost=anderswo\nuser=anna\ninode=%ino\n") << true
        << QStringLiteral("anna") << false;
    QTest::newRow("a text of another file names nobody")
        << QByteArray("program=Galvora\npid=%pid\nhost=%host\nuser=anna\ninode=1\n") << false << QString() << true;
    QTest::newRow("nothing readable") << QByteArray("\x01\x02 kein Text") << false << QString() << true;
}

void TestProjectLock::lockFileTextIsOnlyADescription()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, known);
    QFETCH(QString, user);
    QFETCH(bool, here);
    makeProject();
    closeProjectDb();
    // Only the text beside the project speaks for the holder here.
    qunsetenv("XDG_RUNTIME_DIR");
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    const qint64 dead = gone.processId();
    QVERIFY(gone.waitForFinished());
    text.replace("%pid", QByteArray::number(holder.pid()))
        .replace("%dead", QByteArray::number(dead))
        .replace("%host", QSysInfo::machineHostName().toUtf8())
        .replace("%ino", QByteArray::number(inodeOf(m_project)));
    {
        QFile f(ProjectLock::lockFileFor(m_project));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The kernel's lock decides: the project stays held, whatever its file says.
    ProjectOpenError error;
    QVERIFY(!openProjectDb(m_project, &error));
    QCOMPARE(error.kind, ProjectOpenError::InUse);
    QCOMPARE(error.holder.known(), known);
    QCOMPARE(error.holder.user, user);
    QCOMPARE(error.holder.onThisHost(), here);
    QVERIFY2(!error.text.contains(u'<'), qPrintable(error.text));
    if (!known)
        QVERIFY2(error.text.contains(QStringLiteral("in einem anderen Fenster von Galvora")), qPrintable(error.text));
    // Shown as plain text: nothing that turns or hides what follows it, nothing that reads as
    // another part of the sentence.
    for (const QChar c : error.text)
        QVERIFY2(c.category() != QChar::Other_Format && c.category() != QChar::Other_Control, qPrintable(error.text));
    QVERIFY2(!error.text.contains(QStringLiteral("Benutzer root")), qPrintable(error.text));
}

QTEST_GUILESS_MAIN(TestProjectLock)
#include "tst_projectlock.moc"
