/*
 * Tests the HTML export window against a fake clock, prompter, shell and header editor, with a
 * fixture project whose settings reach the window through a SettingsSource pair of callbacks.
 * initTestCase installs the header-editor factory once, so each window built later stores its
 * editor in m_editor. init rebuilds the environment and fakes for each test, and cleanup releases
 * them in reverse order. Tests drive the window through cbHTML_Click or its buttons. To act in the
 * middle of a run they hook ProgressBar1's valueChanged signal, because the whole run happens
 * inside the click call.
 */
#include "exportfixture.h"
#include "exportjob.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmhtmlexport.h"
#include "globals.h"
#include "messages.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Qt Test calls initTestCase once, then init and cleanup around each remaining private slot.
class TestExportWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutProjectMessage24();
    void headerDefaultAndColours();
    void editedHeaderGoesIntoPagesNotIntoTheProject();
    void buttonsDisabledWhileRunning();
    void cancelStopsTheRun();
    void localPreviewAndHelp();
    void controlsNamed();
    void missingFolderIsOfferedBeforeTheRun_data();
    void missingFolderIsOfferedBeforeTheRun();

private:
    // Reads the fixture project's settings anew on every call, and records the base URL that the
    // window reports into m_basisUrlSet.
    frmHTMLExport::SettingsSource source();

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<FakeShell> m_shell;
    std::unique_ptr<fixture::Project> m_project;
    // A QPointer, so it reads as null once the editor object is destroyed instead of dangling.
    QPointer<FakeHtmlEditor> m_editor;
    // Holds the last URL passed to the second callback of source(); init clears it so each test
    // starts without one.
    QString m_basisUrlSet;
};

void TestExportWindow::initTestCase()
{
    // The factory is static state of frmHTMLExport and is set once for the whole run. It reports
    // no separate view widget and hands the window a fake editor. m_editor is overwritten by each
    // new window, so it always names the latest window's editor.
    frmHTMLExport::setHeaderEditorFactory([this](QWidget *parent, QWidget **view) {
        *view = nullptr;
        m_editor = new FakeHtmlEditor(parent);
        return m_editor.data();
    });
}

void TestExportWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_shell = std::make_unique<FakeShell>();
    m_project = std::make_unique<fixture::Project>();
    // A QVERIFY failing here fails the current test function before it runs.
    QVERIFY(m_project->fill());
    QVERIFY(OpenLanguageDb());
    m_basisUrlSet.clear();
}

void TestExportWindow::cleanup()
{
    // Resets in the reverse order of creation in init: project first, environment last.
    m_project.reset();
    m_shell.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

frmHTMLExport::SettingsSource TestExportWindow::source()
{
    return { [this] { return m_project->settings(); }, [this](const QString &url) { m_basisUrlSet = url; } };
}

void TestExportWindow::withoutProjectMessage24()
{
    // With no project the default constructor has nothing to load. The prompter must show exactly
    // message 24, and a later export click must open no second box.
    m_project.reset();
    frmHTMLExport w;
    QVERIFY(!w.isLoaded());
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 24 });
    w.cbHTML_Click(); // does nothing
    QCOMPARE(m_prompter->boxes.size(), 1);
}

void TestExportWindow::headerDefaultAndColours()
{
    frmHTMLExport w(nullptr, source());
    QVERIFY(w.isLoaded());
    // The factory ran during construction: one new document, filled with the default header, which
    // keeps the font placeholder for the export to fill in.
    QCOMPARE(m_editor->newDocumentCount, 1);
    QCOMPARE(m_editor->bodyInnerHTML(), defaultHeaderHtml());
    QVERIFY(defaultHeaderHtml().contains(QStringLiteral("[gvr:Schriftart]")));
    QCOMPARE(m_editor->displayBackground, QStringLiteral("#0080FF"));
    QCOMPARE(m_editor->displayText, QStringLiteral("#ff0000"));

    // With a stored header, a second window loads that text instead; m_editor now points at the
    // second window's editor.
    QVERIFY(writeSetting(QStringLiteral("KopfHTML"), QStringLiteral("<b>Mein Kopf</b>")));
    frmHTMLExport stored(nullptr, source());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<b>Mein Kopf</b>"));
}

void TestExportWindow::editedHeaderGoesIntoPagesNotIntoTheProject()
{
    QVERIFY(writeSetting(QStringLiteral("KopfHTML"), QStringLiteral("<b>Gespeichert</b>")));
    {
        frmHTMLExport w(nullptr, source());
        m_editor->setBodyInnerHTML(QStringLiteral("<i>Nur f&uuml;r diesen Lauf</i>"));
        w.cbHTML_Click();
        // Eleven is the fixture project's page count; after the run the close button becomes the
        // default and the progress bar is hidden.
        QCOMPARE(w.labelSeite->text(), QStringLiteral("Fertig! Es wurden 11 Seiten generiert."));
        QVERIFY(w.cbschliessen->isDefault());
        QVERIFY(!w.ProgressBar1->isVisible());
        QCOMPARE(m_basisUrlSet, QStringLiteral("www.example.org/"));
    }
    QFile page(m_project->exportFolder() + QStringLiteral("index.htm"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The entity typed in the editor arrives in the page file as the UTF-8 character.
    QVERIFY(QString::fromUtf8(page.readAll()).contains(QString::fromUtf8("<i>Nur für diesen Lauf</i>")));
    // The edited header is used for this run only; the stored KopfHTML setting and the next window
    // keep the saved text.
    QCOMPARE(readSetting(QStringLiteral("KopfHTML")).value_or(QString()), QStringLiteral("<b>Gespeichert</b>"));
    frmHTMLExport again(nullptr, source());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<b>Gespeichert</b>"));
}

void TestExportWindow::buttonsDisabledWhileRunning()
{
    frmHTMLExport w(nullptr, source());
    w.show();
    QList<bool> seen;
    int calls = 0;
    connect(&w, &frmHTMLExport::exportFinished, this, [&] { ++calls; });
    // During the run (page 2) the window is asked to start again and to close.
    bool checked = false;
    // The lambda acts once, at the value 2, so the nested click and close happen while the run is
    // still going.
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, &w, [&](int v) {
        if (v != 2 || checked)
            return;
        checked = true;
        // Page headings are the user's text: the status line shows them as they are, never as markup.
        QCOMPARE(w.labelSeite->textFormat(), Qt::PlainText);
        // The order matches the expected list at the end: five controls disabled, the cancel
        // button visible, the progress bar visible and the window running.
        seen << w.cbHTML->isEnabled() << w.cbvorschau->isEnabled() << w.cbschliessen->isEnabled()
             << w.OpAlle->isEnabled() << w.opneue->isEnabled() << w.cbabbrechen->isVisible()
             << w.ProgressBar1->isVisible() << w.isRunning();
        w.cbHTML_Click(); // a second run does not start
        w.close();        // the window stays
    });
    w.cbHTML_Click();
    QVERIFY(checked);
    QCOMPARE(seen, QList<bool>({ false, false, false, false, false, true, true, true }));
    // One finished signal proves that the nested click started no second run.
    QCOMPARE(calls, 1);
    // The close request during the run was refused, so the window is still shown after it.
    QVERIFY(w.isVisible());
    QVERIFY(w.cbHTML->isEnabled());
    QVERIFY(!w.cbabbrechen->isVisible());
    QCOMPARE(w.ProgressBar1->maximum(), 11);
}

void TestExportWindow::cancelStopsTheRun()
{
    frmHTMLExport w(nullptr, source());
    ExportResult last;
    connect(&w, &frmHTMLExport::exportFinished, this, [&](const ExportResult &r) { last = r; });
    // Clicking cancel at the value 3 ends the run as Cancelled, with a status starting
    // "Abgebrochen" and no lastgendate setting stored.
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, &w, [&](int v) {
        if (v == 3)
            w.cbabbrechen->click();
    });
    w.cbHTML_Click();
    QCOMPARE(last.outcome, ExportResult::Cancelled);
    QVERIFY(w.labelSeite->text().startsWith(QStringLiteral("Abgebrochen")));
    QVERIFY(!readSetting(QStringLiteral("lastgendate")));
}

void TestExportWindow::localPreviewAndHelp()
{
    frmHTMLExport w(nullptr, source());
    // Before any run, preview opens the export folder; after a run it opens index.htm inside it.
    w.cbvorschau->click();
    QCOMPARE(m_shell->opened, QStringList { m_project->exportFolder() });
    w.cbHTML_Click();
    w.cbvorschau->click();
    QCOMPARE(m_shell->opened.last(), m_project->exportFolder() + QStringLiteral("index.htm"));
    // The window's own page; the area page of the main window stays as it was.
    HilfeSeite = QStringLiteral("layout.htm");
    w.cbhilfe->click();
    QCOMPARE(HilfeSeite, QStringLiteral("layout.htm"));
    QVERIFY(m_shell->opened.last().endsWith(QStringLiteral("/hilfe/seitenveroeffentlichen.htm")));
    HilfeSeite.clear();
}

void TestExportWindow::controlsNamed()
{
    frmHTMLExport w(nullptr, source());
    QCOMPARE(w.windowTitle(), QStringLiteral("HTML - Export"));
    // Widgets are looked up by object name, so renaming one breaks this test; "cbschließen" has a
    // non-ASCII letter, hence fromUtf8.
    for (const char *name : { "Label9", "DHTMLKopf", "Lblseitenvorschauid", "Label1", "labelSeite", "ProgressBar1",
                              "OpAlle", "opneue", "cbHTML", "cbvorschau", "cbhilfe", "cbschließen" })
        QVERIFY2(w.findChild<QWidget *>(QString::fromUtf8(name)), name);
    QCOMPARE(w.Lblseitenvorschauid->text(), QStringLiteral("#"));
    QVERIFY(w.OpAlle->isChecked());
    QVERIFY(w.cbHTML->isDefault());
    QCOMPARE(w.cbHTML->text(), QStringLiteral("&1. HTML-Seiten erstellen"));
}

void TestExportWindow::missingFolderIsOfferedBeforeTheRun_data()
{
    // Each row pairs the answer to the missing-folder box with whether the queued folder dialog
    // returns another folder.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("choose"); // the folder dialog names another folder
    QTest::newRow("create it") << int(MsgBox::Yes) << false;
    QTest::newRow("choose another") << int(MsgBox::No) << true;
    QTest::newRow("cancel") << int(MsgBox::Cancel) << false;
}

// An export folder that does not exist (an unplugged disk) is said before the run, with the
// offer to create it or choose another; the site is never exported into a hidden folder, and
// the folder setting changes only as the user chooses.
void TestExportWindow::missingFolderIsOfferedBeforeTheRun()
{
    QFETCH(int, answer);
    QFETCH(bool, choose);
    // The test never creates missing; it creates other, so a No answer can pick a folder that
    // exists.
    const QString missing = m_project->root() + QStringLiteral("/fehlt/");
    const QString other = m_project->root() + QStringLiteral("/anderer/");
    QVERIFY(QDir().mkpath(other));
    QString folderSet;
    frmHTMLExport::SettingsSource src = source();
    // Only exportpfad is replaced; every other setting still comes from the fixture.
    src.settings = [this, missing] {
        SiteSettings s = m_project->settings();
        s.exportpfad = missing;
        return s;
    };
    // Records the folder the window stores as its export folder; it stays empty if none is stored.
    src.setExportFolder = [&folderSet](const QString &folder) { folderSet = folder; };
    frmHTMLExport w(nullptr, src);
    // The box from construction is discarded, so the first recorded box is the missing-folder
    // question.
    m_prompter->boxes.clear();
    m_prompter->answers << answer;
    // An empty string means the dialog yields no folder.
    m_prompter->folders << (choose ? other : QString());
    w.cbHTML_Click();
    QVERIFY(!m_prompter->boxes.isEmpty());
    QVERIFY2(m_prompter->boxes.first().text.contains(QDir::toNativeSeparators(missing)),
             qPrintable(m_prompter->boxes.first().text));
    // Yes uses missing, No with a choice uses other, and Cancel uses nothing; for "choose
    // another", folderSet must equal other, missing must stay absent and other must receive
    // index.htm.
    const QString used = answer == MsgBox::Yes ? missing : choose ? other : QString();
    QCOMPARE(folderSet, used);
    QCOMPARE(QFileInfo(missing).isDir(), answer == MsgBox::Yes);
    if (!used.isEmpty())
        QVERIFY(QFileInfo::exists(used + QStringLiteral("index.htm")));
    QVERIFY(!QFileInfo::exists(AppPaths::dataFolder() + QStringLiteral("/exportpfad")));
}

QTEST_MAIN(TestExportWindow)
#include "tst_exportwindow.moc"
