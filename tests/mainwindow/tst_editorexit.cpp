// The program ends, whole, however the main window is closed after an edit in the editor or
// the source box: no crash from an editor event that arrives while the window is taken down,
// no invisible process left with the project open. Each run is a child process of this test
// program (started with --exit-child), which shows the main window with the real editor over
// a small project, edits, closes the window as the scenario says and runs the event loop as
// the program does.

#include "mainform.h"

#include "fakes.h"
#include "globals.h"
#include "mainformfixture.h"
#include "messages.h"
#include "startup.h"
#include "testenv.h"
#include "webeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>

namespace {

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
    AktSprache = QStringLiteral("GER");
    if (!OpenLanguageDb() || !openProjectDb(project)) {
        std::fprintf(stderr, "cannot open the databases\n");
        return 3;
    }
    auto *editor = new WebEditor;
    auto window = std::make_unique<Mainform>(editor, editor->widget());
    Mainform *w = window.get();
    if (!showMainform(*w) || !editor->waitUntilReady()) {
        std::fprintf(stderr, "the window did not come up\n");
        return 4;
    }
    if (inSource) {
        w->tabHtml->setCurrentIndex(1);
        w->tbhtml->setFocus();
        w->tbhtml->moveCursor(QTextCursor::End);
        QTest::keyClicks(w->tbhtml, QStringLiteral("<p>Getippt</p>"));
    } else {
        editor->setEditorFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Getippt"));
        QElapsedTimer clock;
        clock.start();
        while (!editor->bodyInnerHTML().contains(QStringLiteral("Getippt")) && clock.elapsed() < 5000)
            QTest::qWait(20);
    }
    if (!w->SeiteGeaendert) {
        std::fprintf(stderr, "the edit did not count\n");
        return 5;
    }
    if (before.endsWith(QLatin1String("paste"))) {
        putLargeClipboard();
        if (!editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid()) {
            std::fprintf(stderr, "the paste was refused\n");
            return 7;
        }
        // What the engine does not answer in this time is not stored.
        editor->setCallTimeout(10000);
    }
    // As the user would: the close comes from the event loop, with the editor's events of the
    // edit still on their way.
    QTimer::singleShot(0, w, [w, byExit, before] {
        if (before == QLatin1String("save-paste"))
            w->seitespeichern->trigger();
        if (byExit)
            w->FileExit->trigger();
        else
            w->windowHandle()->close();
    });
    const int code = runMainform(app, std::move(window));
    return code == 0 && dbProjekt().isValid() ? 6 : code;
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

private:
    // Runs the child over a new project with one page; answers its exit code (-1: still
    // running after a minute, then killed; -2: crashed) and the page's stored HTML.
    static int runChild(const QStringList &args, QString *stored);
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
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--exit-child"), project, tab, how, answer});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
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
// save asked for before the exit did not wait for the paste.
void TestEditorExit::closingDuringAPasteSaves()
{
    QFETCH(QString, how);
    QFETCH(QString, before);
    QString html;
    QCOMPARE(runChild({QStringLiteral("editor"), how, QStringLiteral("yes"), before}, &html), 0);
    QVERIFY2(html.contains(QStringLiteral("Getippt")), qPrintable(html.left(300)));
    QVERIFY2(html.contains(QStringLiteral("<p>Absatz 00000 aus")), qPrintable(html.left(300)));
    QVERIFY2(html.contains(kLastPasted), qPrintable(html.right(300)));
}

int TestEditorExit::runChild(const QStringList &args, QString *stored)
{
    TestEnvironment env;
    const QString project = makeProject(env.file(QStringLiteral("p.db")), {{QStringLiteral("00"), QStringLiteral("Start")}});
    if (project.isEmpty())
        return -3;
    closeProjectDb();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--exit-child"), project} + args);
    if (!child.waitForStarted())
        return -3;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return -2;
    if (!openProjectDb(project))
        return -3;
    *stored = pageHtml(QStringLiteral("00"));
    closeProjectDb();
    return child.exitCode();
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--exit-child") == 0) {
        TestEnvironment env;
        return exitChild(app, app.arguments().mid(2));
    }
    TestEditorExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorexit.moc"
