// One window per project, as the user meets it: the program started on a project that another
// window holds asks what to do ("Projekt bereits geöffnet", in both languages, with names for
// screen readers); it can bring that window to the front and end, open another project, or show
// the project as a view from which nothing is saved. The other window is a real second process
// (tests/fixtures/secondwindow.h).

#include "fakehtmleditor.h"
#include "frmprojektbelegt.h"
#include "ini.h"
#include "mainformfixture.h"
#include "projectopen.h"
#include "registry.h"
#include "secondwindow.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Answers the question when it comes: act gets the window. False when it never came.
class QuestionAnswer
{
public:
    explicit QuestionAnswer(std::function<void(FrmProjektBelegt &)> act) : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *question = qobject_cast<FrmProjektBelegt *>(QApplication::activeModalWidget());
            if (!question)
                return;
            m_poll.stop();
            m_seen = true;
            m_act(*question);
        });
        m_poll.start();
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(FrmProjektBelegt &)> m_act;
    QTimer m_poll;
    bool m_seen = false;
};

} // namespace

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

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<Mainform> m_w;
    QString m_project;
};

void TestProjectWindows::init()
{
    startMainformTest(m_env, m_prompter);
    m_project = makeProject(m_env->file(QStringLiteral("p.db")),
                            {{QStringLiteral("00"), QStringLiteral("Start")},
                             {QStringLiteral("01"), QStringLiteral("Seite 1")},
                             {QStringLiteral("02"), QStringLiteral("Seite 2")}});
    QVERIFY(!m_project.isEmpty());
    closeProjectDb();
    Registry::saveSetting(QStringLiteral("Assistent"), QStringLiteral("nein"));
}

void TestProjectWindows::cleanup()
{
    m_w.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
    AktSprache = QStringLiteral("GER");
}

void TestProjectWindows::startOnAHeldProjectGoesToTheOtherWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("switchCaption");
    QTest::addColumn<QString>("viewCaption");
    QTest::addColumn<QString>("process");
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
    WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), language, iniFilePath());
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), m_project, iniFilePath());
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    const QByteArray before = fileHash(m_project);

    QString said;
    QStringList names;
    bool switchable = false;
    QuestionAnswer answer([&](FrmProjektBelegt &question) {
        said = question.lblMeldung->text();
        names << question.accessibleName() << question.lblMeldung->accessibleName() << question.cbWechseln->accessibleName()
              << question.cbAnsehen->accessibleName();
        switchable = question.cbWechseln->isEnabled();
        QTest::mouseClick(question.cbWechseln, Qt::LeftButton);
    });
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    m_w->Form_Load();
    QVERIFY(answer.seen());
    // The question names the project and the window that holds it.
    QVERIFY2(said.contains(QDir::toNativeSeparators(m_project)), qPrintable(said));
    QVERIFY2(said.contains(process.arg(holder.pid())), qPrintable(said));
    QCOMPARE(names, (QStringList{title, title, switchCaption, viewCaption}));
    QVERIFY(switchable);
    // That window was asked to the front, and this one ended without touching the project.
    QVERIFY(holder.raised());
    QVERIFY(m_w->isUnloaded());
    QVERIFY(!dbProjekt().isValid());
    QCOMPARE(fileHash(m_project), before);
}

void TestProjectWindows::viewOfAHeldProjectSavesNothing()
{
    SecondWindow holder(m_project, QStringLiteral("changes"));
    QVERIFY(holder.opened());
    m_w = std::make_unique<Mainform>(new FakeHtmlEditor, new QWidget);
    m_w->resize(900, 600);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    const QByteArray before = fileHash(m_project);

    QuestionAnswer answer([](FrmProjektBelegt &question) { QTest::mouseClick(question.cbAnsehen, Qt::LeftButton); });
    QVERIFY(DialogOpenChangeNewDB(m_project));
    QVERIFY(answer.seen());
    QVERIFY(projectReadOnly());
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
    QCOMPARE(dbProjektPfad(), other);
    QVERIFY(!projectReadOnly());
    QVERIFY(m_w->seitespeichern->isEnabled());
    QVERIFY(m_w->DHTMLEdit1->isEnabled());
    QVERIFY(!m_w->windowTitle().contains(QStringLiteral("schreibgeschützt")));
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    QCOMPARE(fileHash(m_project), before);
}

QTEST_MAIN(TestProjectWindows)
#include "tst_projectwindows.moc"
