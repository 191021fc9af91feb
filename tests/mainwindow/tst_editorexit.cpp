// The program ends, whole, however the main window is closed after an edit in the editor or
// the source box: no crash from an editor event that arrives while the window is taken down,
// no invisible process left with the project open. Each run is a child process of this test
// program (started with --exit-child), which shows the main window with the real editor over
// a small project, edits, closes the window as the scenario says and runs the event loop as
// the program does.
//
// A second close while the question on the way out is open ends nothing: the program ends only
// with the question answered (children started with --question-child, with the real question).

#include "mainform.h"

#include "fakehtmleditor.h"
#include "fakes.h"
#include "globals.h"
#include "mainformfixture.h"
#include "messages.h"
#include "projectlock.h"
#include "qtprompter.h"
#include "startup.h"
#include "testenv.h"
#include "webeditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

// What a child waits for at most (the window, the engine), on a machine busy with other tests.
constexpr int kChildWaitMs = 120000;

// A browser's clipboard of a megabyte of paragraphs (text/html beside text/plain), read in many
// steps; its first paragraph begins with "Absatz 00000", its last with kLastPasted.
const QString kLastPasted = QStringLiteral("Absatz 17772 aus einem Bericht");
void putLargeClipboard()
{
    QString html = QStringLiteral("<meta charset='utf-8'>"), text;
    for (int i = 0; html.size() < 1024 * 1024; ++i) {
        const QString line = QStringLiteral("Absatz %1 aus einem Bericht").arg(i, 5, 10, QLatin1Char('0'));
        html += QStringLiteral("<p>") + line + QStringLiteral(" mit <b>etwas</b> Text</p>");
        text += line + QStringLiteral(" mit etwas Text\n");
    }
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// A child's main window over project with the real editor, the word "Getippt" typed into its
// page (into the source box with inSource) and counted as a change; nullptr and the child's exit
// code in failed when that did not come about.
std::unique_ptr<Mainform> editedWindow(const QString &project, bool inSource, WebEditor **editor, int *failed)
{
    AktSprache = QStringLiteral("GER");
    if (!OpenLanguageDb() || !openProjectDb(project)) {
        std::fprintf(stderr, "cannot open the databases\n");
        *failed = 3;
        return nullptr;
    }
    *editor = new WebEditor;
    auto window = std::make_unique<Mainform>(*editor, (*editor)->widget());
    Mainform *w = window.get();
    if (!showMainform(*w) || !(*editor)->waitUntilReady(kChildWaitMs)) {
        std::fprintf(stderr, "the window did not come up\n");
        *failed = 4;
        return nullptr;
    }
    // What the engine does not answer in this time is not stored.
    (*editor)->setCallTimeout(kChildWaitMs);
    if (inSource) {
        w->tabHtml->setCurrentIndex(1);
        w->tbhtml->setFocus();
        w->tbhtml->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->tbhtml, QStringLiteral("<p>Getippt</p>"));
    } else {
        (*editor)->setEditorFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Getippt"));
        QElapsedTimer clock;
        clock.start();
        while (!(*editor)->bodyInnerHTML().contains(QStringLiteral("Getippt")) && clock.elapsed() < kChildWaitMs)
            QTest::qWait(20);
    }
    if (!w->SeiteGeaendert) {
        std::fprintf(stderr, "the edit did not count\n");
        *failed = 5;
        return nullptr;
    }
    return window;
}

// The child. args: project file, tab edited ("source" or "editor"), how the window is closed
// ("exit": File > Exit; "closebox": the window system's close), the answer to the question
// whether to save ("yes" or "no"), and optionally what happens right before the close ("paste":
// a large paste into the editor; "save-paste": that paste, then "Seite speichern").
int exitChild(QApplication &app, const QStringList &args)
{
    const QString project = args.value(0);
    const bool inSource = args.value(1) == QLatin1String("source");
    const bool byExit = args.value(2) == QLatin1String("exit");
    const QString before = args.value(4);
    FakePrompter prompter;
    prompter.defaultAnswer = args.value(3) == QLatin1String("yes") ? MsgBox::Yes : MsgBox::No;
    WebEditor *editor = nullptr;
    int failed = 0;
    std::unique_ptr<Mainform> window = editedWindow(project, inSource, &editor, &failed);
    if (!window)
        return failed;
    Mainform *w = window.get();
    if (before.endsWith(QLatin1String("paste"))) {
        putLargeClipboard();
        if (!editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid()) {
            std::fprintf(stderr, "the paste was refused\n");
            return 7;
        }
    }
    // As the user would: the close comes from the event loop, with the editor's events of the
    // edit still on their way.
    QTimer::singleShot(0, w, [w, editor, byExit, before] {
        if (before == QLatin1String("save-paste"))
            w->seitespeichern->trigger();
        if (byExit) {
            w->FileExit->trigger();
            return;
        }
        w->windowHandle()->close();
        if (w->isUnloaded())
            return;
        // The paste's window held the window system's close back, as every modal window does:
        // the person closes again once the paste is in.
        auto *again = new QTimer(w);
        QObject::connect(again, &QTimer::timeout, w, [w, editor, again] {
            const auto *pasting = editor->view()->findChild<QWidget *>(QStringLiteral("pasteProgress"));
            if (pasting && pasting->isVisible())
                return;
            again->stop();
            w->windowHandle()->close();
        });
        again->start(100);
    });
    const int code = runMainform(app, std::move(window));
    return code == 0 && dbProjekt().isValid() ? 6 : code;
}

// The window system's close of the main window, as it reaches the window once Qt let it through
// (it does while a question is open whenever the first close was the program's own close()).
void windowSystemClose(Mainform *w)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(w->windowHandle(), &close);
}

// Exit codes of the question child besides the program's own.
constexpr int kStillRunning = 7; // the program was still there after the answer
constexpr int kUnanswered = 8;   // the program ended, or the question went, without an answer


// The child of closeDuringTheQuestion. args: project file, what waits to be saved ("page": the
// page in the editor; "settings": a setting), the first close and the second one, made while
// the question is open ("exit": File > Exit, as the menu or a screen reader's press of it
// triggers it; "system": the window system's close), the answer ("yes", "no", "cancel").
int questionChild(QApplication &app, const QStringList &args)
{
    const QString project = args.value(0);
    const bool page = args.value(1) == QLatin1String("page");
    const QString first = args.value(2), second = args.value(3), answer = args.value(4);
    installQtPrompter();
    AktSprache = QStringLiteral("GER");
    if (!OpenLanguageDb() || !openProjectDb(project)) {
        std::fprintf(stderr, "cannot open the databases\n");
        return 3;
    }
    auto *editor = new FakeHtmlEditor;
    auto window = std::make_unique<Mainform>(editor, new QWidget);
    Mainform *w = window.get();
    if (!showMainform(*w)) {
        std::fprintf(stderr, "the window did not come up\n");
        return 4;
    }
    if (page)
        editor->pasteHTML(QStringLiteral("<p>Getippt</p>"));
    else
        w->tbtitel->setPlainText(QStringLiteral("Reisebilder"));
    const auto closeBy = [w](const QString &how) {
        if (how == QLatin1String("exit"))
            w->FileExit->trigger();
        else
            windowSystemClose(w);
    };
    // Once the question is open: the second close, then, a while later, the answer, if the
    // question is still there to take it.
    bool answered = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, w, [&] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        watch.stop();
        closeBy(second);
        QTimer::singleShot(500, w, [&, box] {
            if (!box || !box->isVisible())
                return;
            answered = true;
            const auto button = answer == QLatin1String("yes") ? QMessageBox::Yes
                : answer == QLatin1String("no")                 ? QMessageBox::No
                                                                : QMessageBox::Cancel;
            box->button(button)->click();
            QTimer::singleShot(500, &app, [&app] { QCoreApplication::exit(kStillRunning); });
        });
    });
    watch.start();
    QTimer::singleShot(0, w, [&] { closeBy(first); });
    const int code = runMainform(app, std::move(window));
    return answered ? code : kUnanswered;
}

// The child of endingSignalStoresThePage. args: project file, what is open when the signal comes
// ("typed": the page with a typed word; "question": besides, the question on the way out, a real
// box; "paste": besides, a large paste being read). The child says "ready" on its standard output
// once it is there, and runs the event loop as the program does until the signal ends it.
int signalChild(QApplication &app, const QStringList &args)
{
    const QString project = args.value(0);
    const QString state = args.value(1);
    installQtPrompter(); // nothing answers its boxes
    WebEditor *editor = nullptr;
    int failed = 0;
    std::unique_ptr<Mainform> window = editedWindow(project, false, &editor, &failed);
    if (!window)
        return failed;
    Mainform *w = window.get();
    if (state == QLatin1String("paste")) {
        putLargeClipboard();
        if (!editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid()) {
            std::fprintf(stderr, "the paste was refused\n");
            return 7;
        }
    }
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, w, [&] {
        if (state == QLatin1String("question") && !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            return;
        watch.stop();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    watch.start();
    if (state == QLatin1String("question"))
        QTimer::singleShot(0, w, [w] { w->FileExit->trigger(); });
    runMainform(app, std::move(window));
    return kStillRunning; // only a signal ends it
}

// Runs this test program as a child with args; false when it did not end in time (it is killed
// then): a child reads a large paste on a machine busy with other tests.
bool runChild(QProcess &child, const QStringList &args)
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted())
        return false;
    const bool ended = child.waitForFinished(3 * kChildWaitMs);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    return ended;
}

} // namespace

class TestEditorExit : public QObject
{
    Q_OBJECT

private slots:
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
    void closingDuringAPasteSaves_data();
    void closingDuringAPasteSaves();
    void closeDuringTheQuestion_data();
    void closeDuringTheQuestion();
    void endingSignalStoresThePage_data();
    void endingSignalStoresThePage();
};

void TestEditorExit::closingEndsTheProgram_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    for (const char *how : {"exit", "closebox"}) {
        for (const char *answer : {"yes", "no"}) {
            const bool yes = qstrcmp(answer, "yes") == 0;
            QTest::addRow("source, %s, %s", how, answer)
                << QStringLiteral("source") << QString::fromLatin1(how) << QString::fromLatin1(answer)
                << (yes ? QStringLiteral("<p>Getippt</p>") : QString());
            QTest::addRow("editor, %s, %s", how, answer)
                << QStringLiteral("editor") << QString::fromLatin1(how) << QString::fromLatin1(answer)
                << (yes ? QStringLiteral("Getippt") : QString());
        }
    }
}

void TestEditorExit::closingEndsTheProgram()
{
    QFETCH(QString, tab);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    TestEnvironment env;
    const QString project = makeProject(env.file(QStringLiteral("p.db")), {{QStringLiteral("00"), QStringLiteral("Start")}});
    QVERIFY(!project.isEmpty());
    closeProjectDb();

    QProcess child;
    const bool ended = runChild(child, {QStringLiteral("--exit-child"), project, tab, how, answer});
    QVERIFY2(ended, "the program is still running after its window was closed");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit); // no crash
    QCOMPARE(child.exitCode(), 0);

    QVERIFY(openProjectDb(project));
    const QString html = pageHtml(QStringLiteral("00"));
    if (stored.isEmpty())
        QVERIFY2(!html.contains(QStringLiteral("Getippt")), qPrintable(html));
    else
        QVERIFY2(html.contains(stored), qPrintable(html));
    closeProjectDb();
}

void TestEditorExit::closingDuringAPasteSaves_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("before");
    QTest::newRow("exit during a paste") << "exit" << "paste";
    QTest::newRow("close box during a paste") << "closebox" << "paste";
    QTest::newRow("save, then exit, during a paste") << "exit" << "save-paste";
}

// An exit while a large paste is still being read reads it to its end first, then asks, saves
// the page with what was typed before the paste and the paste whole, and the program ends; a
// save asked for before the exit did not wait for the paste. The window system's close is held
// back by the paste's window; made again after the paste, it saves the same.
void TestEditorExit::closingDuringAPasteSaves()
{
    QFETCH(QString, how);
    QFETCH(QString, before);
    TestEnvironment env;
    const QString project = makeProject(env.file(QStringLiteral("p.db")), {{QStringLiteral("00"), QStringLiteral("Start")}});
    QVERIFY(!project.isEmpty());
    closeProjectDb();

    QProcess child;
    QVERIFY2(runChild(child, {QStringLiteral("--exit-child"), project, QStringLiteral("editor"), how, QStringLiteral("yes"), before}),
             "the program is still running after its window was closed");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(openProjectDb(project));
    const QString html = pageHtml(QStringLiteral("00"));
    closeProjectDb();
    QVERIFY2(html.contains(QStringLiteral("Getippt")), qPrintable(html.left(300)));
    QVERIFY2(html.contains(QStringLiteral("<p>Absatz 00000 aus")), qPrintable(html.left(300)));
    QVERIFY2(html.contains(kLastPasted), qPrintable(html.right(300)));
}

void TestEditorExit::closeDuringTheQuestion_data()
{
    QTest::addColumn<QString>("waiting"); // what waits to be saved: "page" or "settings"
    QTest::addColumn<QString>("first");   // the close that asks
    QTest::addColumn<QString>("second");  // the close while the question is open
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("stored");
    QTest::newRow("page, File > Exit, window system's close, Yes saves")
        << "page" << "exit" << "system" << "yes" << 0 << true;
    QTest::newRow("page, File > Exit, window system's close, No drops")
        << "page" << "exit" << "system" << "no" << 0 << false;
    QTest::newRow("page, File > Exit, window system's close, Cancel stays")
        << "page" << "exit" << "system" << "cancel" << kStillRunning << false;
    QTest::newRow("page, window system's close, File > Exit, Yes saves")
        << "page" << "system" << "exit" << "yes" << 0 << true;
    QTest::newRow("page, window system's close, File > Exit, Cancel stays")
        << "page" << "system" << "exit" << "cancel" << kStillRunning << false;
    QTest::newRow("settings, File > Exit, window system's close, Yes saves")
        << "settings" << "exit" << "system" << "yes" << 0 << true;
    QTest::newRow("settings, File > Exit, window system's close, Cancel stays")
        << "settings" << "exit" << "system" << "cancel" << kStillRunning << false;
}

// File > Exit or the close box with something unsaved, the question open, and then the other
// close (or the same again): the program ends only once the question is answered, Yes having
// saved and No having dropped; after Cancel it runs on with its project.
void TestEditorExit::closeDuringTheQuestion()
{
    QFETCH(QString, waiting);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(bool, stored);
    TestEnvironment env;
    const QString project = makeProject(env.file(QStringLiteral("p.db")), {{QStringLiteral("00"), QStringLiteral("Start")}});
    QVERIFY(!project.isEmpty());
    closeProjectDb();

    QProcess child;
    QVERIFY(runChild(child, {QStringLiteral("--question-child"), project, waiting, first, second, answer}));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);

    QVERIFY(openProjectDb(project));
    if (waiting == QLatin1String("page"))
        QCOMPARE(pageHtml(QStringLiteral("00")).contains(QStringLiteral("Getippt")), stored);
    else
        QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'Titel'")).toString()
                     == QLatin1String("Reisebilder"),
                 stored);
    closeProjectDb();
}

void TestEditorExit::endingSignalStoresThePage_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("state");
    for (const auto &[number, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
        QTest::addRow("%s, a typed word", name) << number << QStringLiteral("typed");
        QTest::addRow("%s, the question on the way out open", name) << number << QStringLiteral("question");
        QTest::addRow("%s, a large paste being read", name) << number << QStringLiteral("paste");
    }
}

// SIGTERM (a login session's end, kill) and SIGHUP (the terminal closed) store the page being
// edited without a question, also with the question on the way out open and during a paste, and
// end the program; the project's lock file goes with it. A paste being read is in the stored page
// whole, or not at all.
void TestEditorExit::endingSignalStoresThePage()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, state);
    TestEnvironment env;
    const QString project = makeProject(env.file(QStringLiteral("p.db")), {{QStringLiteral("00"), QStringLiteral("Start")}});
    QVERIFY(!project.isEmpty());
    closeProjectDb();
    const QString lockFile = ProjectLock::lockFileFor(project);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--signal-child"), project, state});
    QVERIFY(child.waitForStarted());
    const auto killChild = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (!child.canReadLine() && child.state() == QProcess::Running && clock.elapsed() < 2 * kChildWaitMs)
        child.waitForReadyRead(1000);
    QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
    QVERIFY(QFileInfo::exists(lockFile));

    QCOMPARE(::kill(pid_t(child.processId()), signalNumber), 0);
    QVERIFY2(child.waitForFinished(kChildWaitMs), "the program is still running after the signal");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(!QFileInfo::exists(lockFile), qPrintable(lockFile));

    QVERIFY(openProjectDb(project));
    const QString html = pageHtml(QStringLiteral("00"));
    closeProjectDb();
    QVERIFY2(html.contains(QStringLiteral("Getippt")), qPrintable(html.left(300)));
    QVERIFY2(html.contains(QStringLiteral("<p>Absatz 00000 aus")) == html.contains(kLastPasted), qPrintable(html.right(300)));
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--exit-child") == 0) {
        TestEnvironment env;
        return exitChild(app, app.arguments().mid(2));
    }
    if (argc > 1 && qstrcmp(argv[1], "--signal-child") == 0) {
        TestEnvironment env;
        return signalChild(app, app.arguments().mid(2));
    }
    if (argc > 1 && qstrcmp(argv[1], "--question-child") == 0) {
        TestEnvironment env;
        return questionChild(app, app.arguments().mid(2));
    }
    TestEditorExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorexit.moc"
