// One window per project, as the user meets it: the program started on a project that another
// window holds asks what to do ("Projekt bereits geöffnet", in both languages, with names for
// screen readers); it can bring that window to the front and end, open another project, or show
// the project as a view from which nothing is saved. The other window is a real second process
// (tests/fixtures/secondwindow.h).

#include "fakehtmleditor.h"
#include "frmassistent.h"
#include "frmhtmlexport.h"
#include "frmprojektbelegt.h"
#include "ini.h"
#include "mainformfixture.h"
#include "projectopen.h"
#include "registry.h"
#include "secondwindow.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// SHA-256 of the file's bytes, or an empty array when the file cannot be opened; tests compare a
// value taken before with one taken after to show a file was not written.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Every file under folder with its content: what a command wrote there shows as a difference.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are listed and subfolders walked, so a dot-file or a nested folder
    // made by a command still changes the map; a folder maps to a fixed marker, so a new empty
    // folder shows as a new key.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, it.fileInfo().isFile() ? fileHash(path) : QByteArray("folder"));
    }
    return files;
}

// Acts on a modal window of type Window when it comes (the question, the export window): act
// gets the window. seen() is false when it never came.
template <class Window>
class WhenShown
{
public:
    // Polls every 10 ms for the active modal widget; a modal window's own event loop still
    // delivers these timeouts, so act runs while that window waits. Polling stops before act is
    // called, so act runs once even if it spins the event loop by clicking. The lambda captures
    // this, so the object must outlive the call that shows the window.
    explicit WhenShown(std::function<void(Window &)> act) : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (!window)
                return;
            m_poll.stop();
            m_seen = true;
            m_act(*window);
        });
        m_poll.start();
    }
    // True only after a modal window of type Window was found and act ran on it.
    bool seen() const { return m_seen; }

private:
    std::function<void(Window &)> m_act;
    // Owned by the object, so polling ends when the WhenShown leaves scope.
    QTimer m_poll;
    bool m_seen = false;
};
using QuestionAnswer = WhenShown<FrmProjektBelegt>;

} // namespace

// Each test starts a second process that holds the project, then drives this program's question
// window through WhenShown and checks files by hash.
class TestProjectWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startOnAHeldProjectGoesToTheOtherWindow_data();
    void startOnAHeldProjectGoesToTheOtherWindow();
    void viewOfAHeldProjectSavesNothing();
    void anotherProjectInstead();
    void everyAnswerLeadsSomewhere_data();
    void everyAnswerLeadsSomewhere();
    void viewCommandsWriteNothing_data();
    void viewCommandsWriteNothing();

private:
    // The main window shown, with the project (held by another window) opened as a view.
    void openAsView();
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<Mainform> m_w;
    // Path of p.db as given back by makeProject in init.
    QString m_project;
};

// Runs before each test: builds the environment and prompter, creates a three-page project and
// closes its connection so the file is free for the second window process a test starts.
void TestProjectWindows::init()
{
    startMainformTest(m_env, m_prompter);
    m_project = makeProject(m_env->file(QStringLiteral("p.db")),
                            {{QStringLiteral("00"), QStringLiteral("Start")},
                             {QStringLiteral("01"), QStringLiteral("Seite 1")},
                             {QStringLiteral("02"), QStringLiteral("Seite 2")}});
    // makeProject gives back the project path; an empty result means the project could not be
    // made, and every later step needs it.
    QVERIFY(!m_project.isEmpty());
    closeProjectDb();
    Registry::saveSetting(QStringLiteral("Assistent"), QStringLiteral("nein"));
}

void TestProjectWindows::cleanup()
{
    // The window goes first, before the project connection, the prompter and the environment it
    // was built on.
    m_w.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
    // The language is set back to German so a test that switched to English does not carry that
    // into the next one.
    AktSprache = QStringLiteral("GER");
}

void TestProjectWindows::startOnAHeldProjectGoesToTheOtherWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("switchCaption");
    QTest::addColumn<QString>("viewCaption");
    QTest::addColumn<QString>("process");
    // The process column is a format; %1 is filled with the holder's process id to find it in the
    // message.
    QTest::newRow("German") << QStringLiteral("GER") << QStringLiteral("Projekt bereits geöffnet")
                            << QStringLiteral("Zum anderen Fenster wechseln") << QStringLiteral("Nur ansehen (schreibgeschützt)")
                            << QStringLiteral("Prozess %1");
    QTest::newRow("English") << QStringLiteral("ENG") << QStringLiteral("Project already open")
                             << QStringLiteral("Switch to the other window") << QStringLiteral("View only (read-only)")
                             << QStringLiteral("process %1");
}

void TestProjectWindows::startOnAHeldProjectGoesToTheOtherWindow()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, switchCaption);
    QFETCH(QString, viewCaption);
    QFETCH(QString, process);
    // Language and last file go into the ini, so Form_Load starts on the held project in the row's
    // language.
    WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), language, iniFilePath());
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), m_project, iniFilePath());
    // The holder keeps the project open in its own process for the whole test; its destructor runs
    // at the end of the scope.
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    const QByteArray before = fileHash(m_project);

    QString said;
    QStringList names;
    bool switchable = false;
    // Records the message, the accessible names of the window, its label and both buttons, and
    // whether switching is possible, then clicks switch.
    QuestionAnswer answer([&](FrmProjektBelegt &question) {
        said = question.lblMeldung->text();
        names << question.accessibleName() << question.lblMeldung->accessibleName() << question.cbWechseln->accessibleName()
              << question.cbAnsehen->accessibleName();
        switchable = question.cbWechseln->isEnabled();
        QTest::mouseClick(question.cbWechseln, Qt::LeftButton);
    });
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    // The question is modal, so the answer acts on it from inside Form_Load.
    m_w->Form_Load();
    QVERIFY(answer.seen());
    // The question names the project and the window that holds it.
    QVERIFY2(said.contains(QDir::toNativeSeparators(m_project)), qPrintable(said));
    QVERIFY2(said.contains(process.arg(holder.pid())), qPrintable(said));
    // Both the window and its message label carry the title as their accessible name.
    QCOMPARE(names, (QStringList{title, title, switchCaption, viewCaption}));
    QVERIFY(switchable);
    // That window was asked to the front, and this one ended without touching the project.
    QVERIFY(holder.raised());
    // After the switch this program unloads and holds no project connection, and the file's hash
    // is as before.
    QVERIFY(m_w->isUnloaded());
    QVERIFY(!dbProjekt().isValid());
    QCOMPARE(fileHash(m_project), before);
}

void TestProjectWindows::openAsView()
{
    // The window is shown and exposed before opening, so the enabled states checked later belong
    // to a visible window.
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    m_w->resize(900, 600);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QuestionAnswer answer([](FrmProjektBelegt &question) { QTest::mouseClick(question.cbAnsehen, Qt::LeftButton); });
    QVERIFY(DialogOpenChangeNewDB(m_project));
    QVERIFY(answer.seen());
    QVERIFY(projectReadOnly());
}

void TestProjectWindows::viewOfAHeldProjectSavesNothing()
{
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    const QByteArray before = fileHash(m_project);
    openAsView();
    // A failed QVERIFY in openAsView only returns from that helper; this check stops the test
    // there.
    if (QTest::currentTestFailed())
        return;
    // Page keys carry an "@" before the page id, so "@00" is the start page.
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@00"));

    // Everything that would write is out of reach, and the window says what it shows.
    for (QAction *a : {m_w->seitespeichern, m_w->seiteneu, m_w->seiteloeschen, m_w->SeiteSub.at(0), m_w->SeiteSub.at(1),
                       m_w->mnuShop, m_w->vok->menuAction(), m_w->Insert1->menuAction(), m_w->Table->menuAction()})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!m_w->cbeinstellungen->isEnabled());
    QVERIFY(!m_w->tbtitel->isEnabled());
    QVERIFY(!m_w->DHTMLEdit1->isEnabled());
    QVERIFY(m_w->tbhtml->isReadOnly());
    QVERIFY(!static_cast<PageTreeView *>(m_w->TreeView1)->dragAllowed());
    QVERIFY2(m_w->windowTitle().endsWith(QStringLiteral(" [schreibgeschützt]")), qPrintable(m_w->windowTitle()));
    auto *label = m_w->statusBar()->findChild<QLabel *>(QStringLiteral("lblNurAnsehen"));
    QVERIFY(label && label->isVisible());
    QVERIFY2(label->toolTip().contains(QString::number(holder.pid())), qPrintable(label->toolTip()));

    // The other language keeps all of it.
    m_w->eng_Click();
    QVERIFY(!m_w->seitespeichern->isEnabled());
    QVERIFY(!m_w->vok->menuAction()->isEnabled());
    QVERIFY2(m_w->windowTitle().endsWith(QStringLiteral(" [read-only]")), qPrintable(m_w->windowTitle()));
    m_w->GER_Click();

    // What reaches a save anyway is refused, naming the other window.
    m_w->SeiteGeaendert = true;
    m_prompter->boxes.clear();
    QVERIFY(!m_w->SavePage(m_w->AktSeitenKey));
    QVERIFY(!m_w->cbeinstellungen_Click());
    QCOMPARE(m_prompter->boxes.size(), 2);
    for (const MessageBoxRequest &box : std::as_const(m_prompter->boxes))
        QVERIFY2(box.text.contains(QStringLiteral("Prozess %1").arg(holder.pid())), qPrintable(box.text));
    m_w->SeiteGeaendert = false;

    // Looking around works: another page is shown, typing in it is no change.
    QVERIFY(pressTreeNode(*m_w, QStringLiteral("@01")));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    emit m_w->editor()->onkeypress();
    QVERIFY(!m_w->SeiteGeaendert);

    // The other window saves meanwhile; this one closes: the project holds exactly what the
    // other window saved (no last page, no tree states, no upgrade from here).
    QVERIFY(holder.did(QStringLiteral("save 02 Geaendert")));
    const QByteArray saved = fileHash(m_project);
    QVERIFY(saved != before);
    QVERIFY(m_w->close());
    QCOMPARE(fileHash(m_project), saved);
    QCOMPARE(holder.ask(QStringLiteral("read 02")), (QStringList{QStringLiteral("1"), QStringLiteral("Geaendert")}));
}

void TestProjectWindows::anotherProjectInstead()
{
    // q.db is made and its connection closed, then queued as the prompter's file answer for the
    // "another project" choice.
    const QString other = m_env->file(QStringLiteral("q.db"));
    QVERIFY(!makeProject(other, {{QStringLiteral("00"), QStringLiteral("Andere")}}).isEmpty());
    closeProjectDb();
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    m_w->show();
    const QByteArray before = fileHash(m_project);
    m_prompter->files.enqueue(other);
    QuestionAnswer answer([](FrmProjektBelegt &question) { QTest::mouseClick(question.cbAnderes, Qt::LeftButton); });
    QVERIFY(DialogOpenChangeNewDB(m_project));
    QVERIFY(answer.seen());
    // The second project is now open for changes and can be saved, while the held project's hash
    // is unchanged.
    QCOMPARE(dbProjektPfad(), other);
    QVERIFY(!projectReadOnly());
    QVERIFY(m_w->seitespeichern->isEnabled());
    QVERIFY(m_w->DHTMLEdit1->isEnabled());
    QVERIFY(!m_w->windowTitle().contains(QStringLiteral("schreibgeschützt")));
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    QCOMPARE(fileHash(m_project), before);
}

void TestProjectWindows::everyAnswerLeadsSomewhere_data()
{
    // In the "hidden" rows the holder starts with its fourth argument false; in the "hung" row it
    // stops answering before the question comes.
    QTest::addColumn<bool>("before");     // another project was open before the question
    QTest::addColumn<QString>("answer");  // what the user does with the question
    QTest::addColumn<QString>("holder");  // how the window holding the project answers a call
    QTest::newRow("start, cancel") << false << QStringLiteral("cancel") << QStringLiteral("shows");
    QTest::newRow("start, another project, its dialog closed") << false << QStringLiteral("another") << QStringLiteral("shows");
    QTest::newRow("start, the other window on another workspace") << false << QStringLiteral("switch") << QStringLiteral("hidden");
    QTest::newRow("start, the other window hung") << false << QStringLiteral("switch") << QStringLiteral("hung");
    QTest::newRow("open project, cancel") << true << QStringLiteral("cancel") << QStringLiteral("shows");
    QTest::newRow("open project, another project, its dialog closed")
        << true << QStringLiteral("another") << QStringLiteral("shows");
    QTest::newRow("open project, the other window on another workspace")
        << true << QStringLiteral("switch") << QStringLiteral("hidden");
}

void TestProjectWindows::everyAnswerLeadsSomewhere()
{
    QFETCH(bool, before);
    QFETCH(QString, answer);
    QFETCH(QString, holder);
    const QString other = m_env->file(QStringLiteral("q.db"));
    QVERIFY(!makeProject(other, {{QStringLiteral("00"), QStringLiteral("Andere")}}).isEmpty());
    closeProjectDb();
    // LastFile decides what Form_Load opens: q.db when a project was open before, else the held
    // project, which raises the question at once.
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), before ? other : m_project, iniFilePath());
    SecondWindow window(m_project, QStringLiteral("changes"), QString(), holder != QLatin1String("hidden"));
    QVERIFY(window.opened());
    if (holder == QLatin1String("hung"))
        window.hang();

    bool stayedAfterSwitch = false;
    QString why;
    // For "another" only that button is clicked; no further file is queued, so the choice of
    // another project ends as the closed dialog the row names. Every other answer ends with
    // cancel.
    QuestionAnswer reply([&](FrmProjektBelegt &question) {
        if (answer == QLatin1String("another")) {
            QTest::mouseClick(question.cbAnderes, Qt::LeftButton);
            return;
        }
        // After clicking switch, the question must stay visible with the switch button disabled
        // and lblWechseln shown with a reason, because the other window never comes into sight.
        if (answer == QLatin1String("switch")) {
            // The asking window stays until the other one is in sight; here it never is.
            QTest::mouseClick(question.cbWechseln, Qt::LeftButton);
            stayedAfterSwitch = question.isVisible() && !question.cbWechseln->isEnabled();
            why = question.lblWechseln->isVisible() ? question.lblWechseln->text() : QString();
        }
        QTest::mouseClick(question.cbAbbrechen, Qt::LeftButton);
    });
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    m_w->Form_Load();
    // Form_Load has opened q.db; queuing the held project and triggering OpenProject raises the
    // question for a running program.
    if (before) {
        QCOMPARE(dbProjektPfad(), other);
        m_prompter->files.enqueue(m_project);
        m_w->OpenProject->trigger();
    }
    QVERIFY(reply.seen());
    if (answer == QLatin1String("switch")) {
        QVERIFY2(stayedAfterSwitch, "the question closed though the other window was not shown");
        QVERIFY2(!why.isEmpty(), "the question does not say why it stays");
        if (holder == QLatin1String("hidden"))
            QVERIFY(window.raised());
    }
    // A program started for that project ends; one that had a project keeps it, for changes.
    QCOMPARE(m_w->isUnloaded(), !before);
    QCOMPARE(dbProjektPfad(), before ? other : QString());
    QVERIFY(!projectReadOnly());
    // Lets the hung holder answer again so it can end with the test.
    if (holder == QLatin1String("hung"))
        window.hang(false);
}

void TestProjectWindows::viewCommandsWriteNothing_data()
{
    QTest::addColumn<QString>("command");
    // One row per command that could write while the project is only viewed.
    QTest::newRow("HTML-Seiten erstellen") << QStringLiteral("export");
    QTest::newRow("the wizard's fields and its save") << QStringLiteral("wizard");
    QTest::newRow("the header tab") << QStringLiteral("header");
}

void TestProjectWindows::viewCommandsWriteNothing()
{
    QFETCH(QString, command);
    // The project's export folder is the new project's "~/Galvora/export/", not made yet.
    const QString home = m_env->file(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    // HOME points to an empty folder in the environment so snapshot sees anything made there; the
    // guard restores it on every return, including early ones.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    openAsView();
    if (QTest::currentTestFailed())
        return;
    // Snapshots of home and the data folder plus the project hash are taken after opening, so only
    // what the command does is compared.
    const QMap<QString, QByteArray> before = snapshot(home);
    const QMap<QString, QByteArray> dataBefore = snapshot(m_env->file(QStringLiteral("data")));
    const QByteArray project = fileHash(m_project);
    m_prompter->boxes.clear();

    const QString viewText = QStringLiteral("nur zum Ansehen");
    if (command == QLatin1String("export")) {
        // The export window is answered by clicking cbHTML and closing it; the first prompter box
        // must be the view's refusal.
        WhenShown<frmHTMLExport> exportWindow([](frmHTMLExport &window) {
            window.cbHTML->click();
            window.close();
        });
        m_w->NetSub.at(0)->trigger();
        QVERIFY(exportWindow.seen());
        // Refused with the view's message, before anything was made.
        QVERIFY(!m_prompter->boxes.isEmpty());
        QVERIFY2(m_prompter->boxes.first().text.contains(viewText), qPrintable(m_prompter->boxes.first().text));
    } else if (command == QLatin1String("wizard")) {
        // Typing into the title and FTP server fields leaves both texts as they were, the close
        // button stays disabled, and a label says the project is only viewed.
        FrmAssistent::zeigen(*m_w, false, 1, QString());
        FrmAssistent *wizard = FrmAssistent::openWizard();
        QVERIFY(wizard);
        const QString title = wizard->tbtitel->toPlainText();
        const QString server = wizard->tbFTPServer->text();
        QTest::keyClicks(wizard->tbtitel, QStringLiteral("Neuer Titel"));
        QTest::keyClicks(wizard->tbFTPServer, QStringLiteral("ftp.example.org"));
        QCOMPARE(wizard->tbtitel->toPlainText(), title);
        QCOMPARE(wizard->tbFTPServer->text(), server);
        QVERIFY(!wizard->cbschliessen->isEnabled());
        const auto *said = wizard->findChild<QLabel *>(QStringLiteral("lblNurAnsehen"));
        QVERIFY(said && said->isVisible());
        QVERIFY2(said->text().contains(viewText), qPrintable(said->text()));
        wizard->close();
    } else {
        // Tab 1 puts the window into header mode; its label mentions the view and a forced save is
        // refused.
        m_w->TabTree->setCurrentIndex(1);
        QVERIFY(m_w->kopfModus());
        QVERIFY2(m_w->LabelKopfbereich->text().contains(viewText), qPrintable(m_w->LabelKopfbereich->text()));
        QVERIFY(!m_w->DHTMLEdit1->isEnabled());
        m_w->SeiteGeaendert = true;
        QVERIFY(!m_w->SavePage(m_w->AktSeitenKey));
        m_w->SeiteGeaendert = false;
        m_w->TabTree->setCurrentIndex(0);
        // Open for changes again, the tab says what it does there.
        holder.did(QStringLiteral("quit"));
        QVERIFY(DialogOpenChangeNewDB(m_project));
        QVERIFY(!projectReadOnly());
        m_w->TabTree->setCurrentIndex(1);
        QCOMPARE(m_w->LabelKopfbereich->text(),
                 QStringLiteral("Sie bearbeiten nun den Kopfbereich, der auf jeder Seite angezeigt wird."));
        m_w->TabTree->setCurrentIndex(0);
        return;
    }
    // Nothing new or changed under home or data, and the project file is byte for byte the same.
    QCOMPARE(snapshot(home), before);
    QCOMPARE(snapshot(m_env->file(QStringLiteral("data"))), dataBefore);
    QCOMPARE(fileHash(m_project), project);
}

QTEST_MAIN(TestProjectWindows)
#include "tst_projectwindows.moc"
