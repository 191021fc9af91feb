/*
 * Drives the real Mainform window against a small project database built for each test, with a
 * FakeHtmlEditor in place of the HTML engine, a FakePrompter answering message boxes and file
 * dialogs, and FakeSecretStore holding passwords. A test builds pages with makeProject, opens the
 * window through openWindow, presses tree nodes or keys, types through the fake editor, then reads
 * the outcome back from the database with pageHtml, pageHeading, value and readSetting. init
 * builds the environment, fakes and language database before every test, and cleanup takes them
 * down again with the window first. Modal dialogs block the calling action in their own event
 * loop, so the tests that meet one start a QTimer beforehand that finds the dialog with
 * activeModalWidget and answers it from inside that loop.
 */
#include "readablecolours.h"
#include "mainform.h"

#include "apppaths.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmassistent.h"
#include "frmhtmlexport.h"
#include "frmmove1.h"
#include "ftppassword.h"
#include "globals.h"
#include "ini.h"
#include "messages.h"
#include "pagetree.h"
#include "preview.h"
#include "printpartner.h"
#include "projectdb.h"
#include "registry.h"
#include "damagedproject.h"
#include "mainformfixture.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Registers itself through setSecretStore when built and passes nullptr back when destroyed, so
// one instance at a time stands in for the store while it lives; write stores into the hash and
// reports success.
class FakeSecretStore final : public SecretStore
{
public:
    FakeSecretStore() { setSecretStore(this); }
    ~FakeSecretStore() override { setSecretStore(nullptr); }
    // Public so tests can look at what was stored: settingsRoundTripThroughControls counts one
    // entry here after the FTP password was entered.
    QHash<QString, QString> secrets;
    std::optional<QString> read(const QString &account) override
    {
        // An unknown account gives nullopt, which keeps "never stored" apart from a stored empty
        // secret.
        return secrets.contains(account) ? std::optional<QString>(secrets.value(account)) : std::nullopt;
    }
    bool write(const QString &account, const QString &secret) override
    {
        secrets.insert(account, secret);
        return true;
    }
    void remove(const QString &account) override { secrets.remove(account); }
};

// Pairs of page ID and heading. A child's ID is its parent's ID plus two digits, so "0102" and
// "0110" lie under "01", whose node starts collapsed; the tree keys used below are the ID with "@"
// in front.
const QList<Page> kSmallSite = {{"00", "Start"}, {"01", "Reisen"}, {"0102", "Rom"}, {"0110", "Paris"}, {"02", "Kontakt"}};

} // namespace

// QtTest runs the private slots in declaration order, calls init before and cleanup after each
// one, and runs each test once per row of the matching _data slot.
class TestMainform : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void childrenInIdOrder();
    void expandedNodesRestoredThreeLevelsDeep();
    void pressWithChangedPageSavesThenLoadsPressedPage();
    void pressBesideNodesChangesNothing();
    void failingSaveKeepsPage();
    void loadAddsEscapedHeading();
    void savedHeadingRenamesNode();
    void headerModeSaveAndReturn();
    void languageSwitchInHeaderModeKeepsHeaderOutOfPages();
    void projectChangeEndsHeaderMode_data();
    void projectChangeEndsHeaderMode();
    void settingsRoundTripThroughControls();
    void secondProjectStartsFromInitialSettings();
    void longStoredSettingsSurviveASave_data();
    void longStoredSettingsSurviveASave();
    void pastedSettingStopsAtAWholeCharacter();
    void iniLanguage_data();
    void iniLanguage();
    void cancelledStartLeavesUsableWindowWithoutProject();
    void firstStartProposesAVisibleFolder_data();
    void firstStartProposesAVisibleFolder();
    void damagedLastProjectIsNotOpened();
    void dropMovesPageAndShowsItByKey();
    void droppedHomePageIsRefused();
    void cancelledMoveChangesNothing();
    void droppedChangedPageIsSavedAndNamedByItsNewHeading();
    void newPageIsSavedOnNextPress();
    void deletedPageLeavesHomePageShown();
    void deletingAfterTreeKeysTakesThePageShown();
    void treeKeysShowTheHighlightedPage_data();
    void treeKeysShowTheHighlightedPage();
    void questionsNameThePage_data();
    void questionsNameThePage();
    void closeWithChangedPageAsks_data();
    void closeWithChangedPageAsks();
    void closeWithUnsavedSettingsAsks_data();
    void closeWithUnsavedSettingsAsks();
    void editorPressesMarkThePage_data();
    void editorPressesMarkThePage();
    void lostEditorDocumentIsNotStored();
    void silentEditorGivesNoEmptyPage();
    void previewShowsPageAsLastSaved();
    void printPartnerLabelOpensItsAddress();
    void publishingSavesChangedPageFirst();

private:
    // Builds p.db from the given pages, then a window on a new FakeHtmlEditor and a new QWidget,
    // and shows it. A failing QVERIFY in this helper returns only from the helper, so the calling
    // test goes on and fails at its own next check.
    void openWindow(const QList<Page> &pages);
    void press(const QString &key);
    void pressAt(const QPoint &viewportPos);
    // Drops the current page onto the node of targetKey; the move dialog gets the option
    // (-1: cancel) and its move button.
    void dropOnto(const QString &targetKey, int option);

    // Built first in init and reset last in cleanup, so the files of a test outlive the window and
    // database that use them.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<FakeSecretStore> m_secrets;
    // A raw pointer the tests drive directly; m_w is the only owner held here, and every
    // openWindow replaces the pointer.
    FakeHtmlEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
    // Written by dropOnto once the drop has returned, so a test can tell whether the move dialog
    // opened at all.
    bool m_dialogSeen = false;
    QString m_dialogSource; // the moved page as the move dialog names it
};


void TestMainform::init()
{
    // A fresh environment per test, so INI file, project files and the home folder do not carry
    // over between tests.
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    m_prompter->defaultAnswer = MsgBox::No;
    m_secrets = std::make_unique<FakeSecretStore>();
    // Each test starts in German; iniLanguage checks that Form_Load then takes the language from
    // the INI file instead.
    AktSprache = QStringLiteral("GER");
    // The program folder's language database, named in this test's own INI file.
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
    QCOMPARE(dbLanguagePfad(), AppPaths::programFolder() + QStringLiteral("/language.db"));
}

void TestMainform::cleanup()
{
    // The window goes first, while the project database and the fakes it talks to still exist; the
    // FTP session is cleared so a password typed in one test is not found by the next.
    m_w.reset();
    closeProjectDb();
    FtpPassword::clearSession();
    m_secrets.reset();
    m_prompter.reset();
    m_env.reset();
}

void TestMainform::openWindow(const QList<Page> &pages)
{
    // makeProject returns the path of the new database, or an empty string when it failed.
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), pages).isEmpty());
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    QVERIFY(showMainform(*m_w));
}

void TestMainform::pressAt(const QPoint &viewportPos)
{
    // The point is in viewport coordinates of TreeView1, not of the window.
    pressTreeAt(*m_w, viewportPos);
}

void TestMainform::press(const QString &key)
{
    // On failure the message names the key that could not be pressed.
    QVERIFY2(pressTreeNode(*m_w, key), qPrintable(key));
}

void TestMainform::dropOnto(const QString &targetKey, int option)
{
    // A local flag, copied into m_dialogSeen only after the drop has returned, so an earlier
    // drop's result cannot leak into this one.
    bool dialogSeen = false;
    // Looks for the dialog until it shows: the drop may serve events before it opens it.
    QTimer poll;
    // Polls every 10 ms; the drop runs the dialog in a nested event loop, and the timer's slot
    // runs inside that loop.
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<frmMove1 *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialogSeen = true;
        // Read before any button is clicked, while the dialog still shows the moved page's name.
        m_dialogSource = dialog->lblMove[0]->text();
        // A negative option answers the dialog with its cancel button and leaves the move options
        // untouched.
        if (option < 0) {
            dialog->btnCancel->click();
            return;
        }
        // Selects optMove[option] first, then presses the move button, so the move uses the chosen
        // placement.
        dialog->optMove[option]->click();
        dialog->btnMove->click();
    });
    poll.start();
    // The cast relies on TreeView1 being a PageTreeView, whose nodeDropped signal Mainform handles
    // for a drop.
    auto *view = static_cast<PageTreeView *>(m_w->TreeView1);
    // The drop is emitted directly instead of being dragged with the mouse; ensureNode supplies an
    // item for the target key, which is then handed to the signal.
    emit view->nodeDropped(m_w->pageTree()->ensureNode(targetKey));
    // Stops the poll when no dialog was opened, as for the refused home page, so it does not fire
    // during later checks.
    poll.stop();
    m_dialogSeen = dialogSeen;
}

// Children of a node are read only when it is expanded, and they come in ID order.
void TestMainform::childrenInIdOrder()
{
    openWindow(kSmallSite);
    PageTree *tree = m_w->pageTree();
    QTreeWidgetItem *reisen = tree->node(QStringLiteral("@01"));
    QVERIFY(reisen);
    // Before it is opened, the node carries a placeholder that is no page node.
    QCOMPARE(reisen->childCount(), 1);
    QVERIFY(!tree->node(QStringLiteral("@0102")));
    reisen->setExpanded(true);
    // Expanding replaces the placeholder with the two real children, "0102" before "0110".
    QCOMPARE(reisen->childCount(), 2);
    QCOMPARE(PageTree::keyOf(reisen->child(0)), QStringLiteral("@0102"));
    QCOMPARE(PageTree::keyOf(reisen->child(1)), QStringLiteral("@0110"));
    // Opening it again adds nothing.
    reisen->setExpanded(false);
    reisen->setExpanded(true);
    QCOMPARE(reisen->childCount(), 2);
    QTreeWidgetItem *root = tree->node(QStringLiteral("@00"));
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->icon(0).cacheKey(), PageTree::typeIcon(5).cacheKey());
    // A page without a type is listed as a normal page, and the pages after it still are.
    exec(QStringLiteral("UPDATE Seite SET \"seitentyp-id\" = NULL WHERE id = '0102'"));
    exec(QStringLiteral("UPDATE Seite SET \"seitentyp-id\" = 3 WHERE id = '0110'"));
    // Marking "01" expanded makes the rebuild read its children, so the two nodes whose icons are
    // checked exist afterwards.
    exec(QStringLiteral("UPDATE Seite SET expanded = 1 WHERE id = '01'"));
    // ZeigeStruktur rebuilds the tree from the database, picking up the three changed rows.
    m_w->ZeigeStruktur();
    QCOMPARE(tree->node(QStringLiteral("@0102"))->icon(0).cacheKey(), PageTree::typeIcon(1).cacheKey());
    QCOMPARE(tree->node(QStringLiteral("@0110"))->icon(0).cacheKey(), PageTree::typeIcon(3).cacheKey());
}

void TestMainform::expandedNodesRestoredThreeLevelsDeep()
{
    // The third field marks a page as stored expanded, down to "010101", so "01010101" must be
    // read during the first build.
    openWindow({{"00", "Start"},
                {"01", "A", true},
                {"0101", "B", true},
                {"010101", "C", true},
                {"01010101", "D"},
                {"02", "E"}});
    PageTree *tree = m_w->pageTree();
    QVERIFY(tree->node(QStringLiteral("@01"))->isExpanded());
    QVERIFY(tree->node(QStringLiteral("@0101"))->isExpanded());
    QVERIFY(tree->node(QStringLiteral("@010101"))->isExpanded());
    QVERIFY(tree->node(QStringLiteral("@01010101")));

    // Collapsing a branch is remembered across a rebuild.
    tree->node(QStringLiteral("@0101"))->setExpanded(false);
    // Writes the tree's open and closed state into the database; without it the rebuild would
    // restore "0101" as expanded from its old flag.
    m_w->WriteExpandedNodes();
    m_w->ZeigeStruktur();
    QVERIFY(tree->node(QStringLiteral("@01"))->isExpanded());
    QVERIFY(!tree->node(QStringLiteral("@0101"))->isExpanded());
    QVERIFY(!tree->node(QStringLiteral("@010101"))); // its sub-pages are not read yet
    // The hidden page "010101" keeps its stored flag of 1, so opening "0101" again will open it as
    // well.
    QCOMPARE(value(QStringLiteral("SELECT expanded FROM Seite WHERE id = '010101'")).toInt(), 1);
}

void TestMainform::pressWithChangedPageSavesThenLoadsPressedPage()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 01")));
    QVERIFY(!m_w->SeiteGeaendert);

    // pasteHTML marks the page as changed by itself, as the next check shows.
    m_editor->pasteHTML(QStringLiteral("<p>Neuer Absatz</p>"));
    QVERIFY(m_w->SeiteGeaendert);
    press(QStringLiteral("@02"));

    QVERIFY(pageHtml(QStringLiteral("01")).contains(QStringLiteral("Neuer Absatz")));
    // The heading is kept because the pasted paragraph did not touch the heading element.
    QCOMPARE(pageHeading(QStringLiteral("01")), QStringLiteral("Reisen"));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@02"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 02")));
    QVERIFY(!m_w->SeiteGeaendert);
    QCOMPARE(PageTree::keyOf(m_w->pageTree()->selected()), QStringLiteral("@02"));
    // The window title ends with the heading of the page now shown.
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Galvora: Kontakt"));

    // A press with an unchanged page loads the pressed page and writes nothing.
    const QString before = pageHtml(QStringLiteral("02"));
    press(QStringLiteral("@01"));
    QCOMPARE(pageHtml(QStringLiteral("02")), before);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Neuer Absatz")));
    // LastActivePage holds the bare ID, "01", without the "@" of the tree key.
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'LastActivePage'")).toString(),
             QStringLiteral("01"));
}

void TestMainform::pressBesideNodesChangesNothing()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@02"));
    m_editor->pasteHTML(QStringLiteral("<p>ungespeichert</p>"));
    // Two pixels inside the viewport's far corner, below the few nodes of this small site, so the
    // press hits no node.
    pressAt(QPoint(m_w->TreeView1->viewport()->width() - 2, m_w->TreeView1->viewport()->height() - 2));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@02"));
    QVERIFY(m_w->SeiteGeaendert);
    // The next press on a node still saves the page under its own key.
    press(QStringLiteral("@01"));
    QVERIFY(pageHtml(QStringLiteral("02")).contains(QStringLiteral("ungespeichert")));
    QCOMPARE(HilfeSeite, QStringLiteral("baumbereich.htm"));
}

// A save that fails on a bad file name must neither switch the page nor lose the typed text.
void TestMainform::failingSaveKeepsPage()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    m_editor->pasteHTML(QStringLiteral("<p>wichtig</p>"));
    // A name with parent-folder parts and a wildcard is rejected by the save that the next press
    // starts.
    m_w->tbdateiname->setText(QStringLiteral("../../etc/*.htm"));
    press(QStringLiteral("@02"));
    QVERIFY(m_prompter->shown(kMsgBadFileName));
    // The reason follows the request as a sentence of its own.
    QVERIFY2(m_prompter->boxes.last().text.contains(QStringLiteral("\"Seiteneinstellungen\": Der Dateiname")),
             qPrintable(m_prompter->boxes.last().text));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    QVERIFY(m_w->SeiteGeaendert);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("wichtig")));
    // The database still holds the old page: nothing of the failed save was written.
    QVERIFY(!pageHtml(QStringLiteral("01")).contains(QStringLiteral("wichtig")));
    QCOMPARE(PageTree::keyOf(m_w->pageTree()->selected()), QStringLiteral("@01"));

    // With an acceptable file name the same press now saves page 01 and moves on.
    m_w->tbdateiname->setText(QStringLiteral("reisen.htm"));
    press(QStringLiteral("@02"));
    QVERIFY(pageHtml(QStringLiteral("01")).contains(QStringLiteral("wichtig")));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@02"));
}

void TestMainform::loadAddsEscapedHeading()
{
    openWindow({{"00", "Start"}, {"01", "A & B"}});
    // Page 01 now has HTML without a heading and no script at all.
    exec(QStringLiteral("UPDATE Seite SET html = '<p>ohne</p>', script = NULL WHERE id = '01'"));
    // Rebuilds so the window works with the rows as they now stand in the database.
    m_w->ZeigeStruktur();
    press(QStringLiteral("@01"));
    // Loading puts an h3 with the escaped heading in front of the stored HTML: "A & B" becomes "A
    // &amp; B", followed by CR LF and an empty div.
    QCOMPARE(m_editor->bodyInnerHTML(),
             QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">A &amp; B</h3>\r\n<div></div><p>ohne</p>"));
    // The source tab shows the same markup, only without the carriage returns.
    QCOMPARE(m_w->tbhtml->toPlainText(), m_editor->bodyInnerHTML().remove(u'\r'));
    // A NULL script appears in the script box as a single space.
    QCOMPARE(m_w->tbScript->toPlainText(), QStringLiteral(" "));
}

void TestMainform::savedHeadingRenamesNode()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@02"));
    // The heading has spaces around it and a bold part inside; the saved heading is the plain text
    // with tags removed and ends trimmed, "Impressum neu".
    m_editor->setBodyInnerHTML(QStringLiteral("<h3 id=\"ueberschrift\"> Impressum <b>neu</b></h3><p>x</p>"));
    // setBodyInnerHTML is followed by marking the page by hand, unlike pasteHTML, which marks it
    // itself.
    m_w->SeiteGeaendert = true;
    // The third page-type button, index 2, is stored as type ID 3.
    m_w->opseitentyp.at(2)->setChecked(true);
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    QCOMPARE(pageHeading(QStringLiteral("02")), QStringLiteral("Impressum neu"));
    QCOMPARE(value(QStringLiteral("SELECT \"seitentyp-id\" FROM Seite WHERE id = '02'")).toInt(), 3);
    QCOMPARE(m_w->pageTree()->node(QStringLiteral("@02"))->text(0), QStringLiteral("Impressum neu"));
    QCOMPARE(PageTree::keyOf(m_w->pageTree()->selected()), QStringLiteral("@02"));
}

void TestMainform::headerModeSaveAndReturn()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    // Tab 1 of TabTree is the page header; switching to it puts the editor into header mode.
    m_w->TabTree->setCurrentIndex(1);
    QVERIFY(m_w->kopfModus());
    QCOMPARE(m_w->tabHtml->tabText(0), QStringLiteral("Seitenkopf"));
    QVERIFY(!m_w->tabHtml->isTabEnabled(2));
    // With no KopfHTML row the header starts from this default markup.
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<div align=center> Meine Website </div>"));
    // Entering the header stores nothing.
    QVERIFY(!readSetting(QStringLiteral("KopfHTML")).has_value());

    m_editor->pasteHTML(QStringLiteral("<b>Kopf</b>"));
    // Leaving the header tab saves the header into KopfHTML, not into page 01, and loads page 01
    // again unchanged.
    m_w->TabTree->setCurrentIndex(0);
    QVERIFY(!m_w->kopfModus());
    QCOMPARE(readSetting(QStringLiteral("KopfHTML")).value_or(QString()),
             QStringLiteral("<div align=center> Meine Website </div><b>Kopf</b>"));
    QVERIFY(!pageHtml(QStringLiteral("01")).contains(QStringLiteral("Kopf")));
    QCOMPARE(m_w->tabHtml->tabText(0), QStringLiteral("Normal"));
    QVERIFY(m_w->tabHtml->isTabEnabled(2));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 01")));
    QVERIFY(!m_w->SeiteGeaendert);

    // The stored header comes back.
    m_w->TabTree->setCurrentIndex(1);
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<div align=center> Meine Website </div><b>Kopf</b>"));
}

void TestMainform::languageSwitchInHeaderModeKeepsHeaderOutOfPages()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    const QString pageBefore = pageHtml(QStringLiteral("01"));
    m_w->TabTree->setCurrentIndex(1);
    // Switches the interface to English while header mode is on; tab texts change, but the header
    // tab stays current.
    m_w->eng_Click();
    QCOMPARE(m_w->tabHtml->tabText(0), QStringLiteral("Page header"));
    QCOMPARE(m_w->TabTree->currentIndex(), 1);
    m_editor->pasteHTML(QStringLiteral("<i>Kopf</i>"));
    // In header mode the save action writes the header setting, and page 01 stays byte for byte as
    // before.
    m_w->seitespeichern->trigger();
    QVERIFY(readSetting(QStringLiteral("KopfHTML")).value_or(QString()).contains(QStringLiteral("<i>Kopf</i>")));
    QCOMPARE(pageHtml(QStringLiteral("01")), pageBefore);
    m_w->TabTree->setCurrentIndex(0);
    QCOMPARE(m_w->tabHtml->tabText(0), QStringLiteral("Normal"));
    QCOMPARE(m_w->TabTree->tabText(0), QStringLiteral("Tree"));
    // The chosen language is written into the INI file under Language/Lang.
    QCOMPARE(ReadINI(QStringLiteral("Language"), QStringLiteral("Lang"), iniFilePath()), QStringLiteral("ENG"));
}

void TestMainform::projectChangeEndsHeaderMode_data()
{
    // Three ways another project comes in: opening it, creating a new one, or loading the last
    // project at start.
    QTest::addColumn<QString>("how");
    QTest::newRow("Projekt öffnen") << "open";
    QTest::newRow("Neues Projekt") << "new";
    QTest::newRow("last project at start") << "start";
}

// Whatever brings another project in while the header tab is shown, the editor shows that
// project's page in page mode, so that saving it never overwrites the project's header.
void TestMainform::projectChangeEndsHeaderMode()
{
    QFETCH(QString, how);
    const QString other = m_env->file(QStringLiteral("zweites.db"));
    QVERIFY(!makeProject(other, {{"00", "Zweite Startseite"}, {"01", "Mehr"}}).isEmpty());
    // makeProject leaves the new project open, so this row goes into the second project, which is
    // then closed for the window to open itself.
    QVERIFY(exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('KopfHTML', '<b>Kopf B</b>')")));
    closeProjectDb();

    // The window is built without showMainform, so each row decides how the first project arrives.
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    QString expectedHeader = QStringLiteral("<b>Kopf B</b>");
    QString homeText = QStringLiteral("Text 00");
    if (how == QLatin1String("start")) {
        // Form_Load will open this file as the last project.
        WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), other, iniFilePath());
        m_w->TabTree->setCurrentIndex(1); // chosen before the load opens the last project
        QVERIFY(m_w->kopfModus());
        m_w->Form_Load();
    } else {
        QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), kSmallSite).isEmpty());
        QVERIFY(showMainform(*m_w));
        m_w->TabTree->setCurrentIndex(1);
        QVERIFY(m_w->kopfModus());
        if (how == QLatin1String("open")) {
            // The queued path is what the prompter answers to the file dialog of OpenProject.
            m_prompter->files.enqueue(other);
            m_w->OpenProject->trigger();
        } else {
            const QString created = m_env->file(QStringLiteral("neu.db"));
            m_prompter->files.enqueue(created);
            m_w->NewProject->trigger();
            // NewProject creates its database at the queued path and makes it the open project.
            QCOMPARE(dbProjektPfad(), created);
            expectedHeader = QStringLiteral("<div align=center> Meine Website </div>"); // no header row yet
            homeText = QStringLiteral("Willkommen auf Ihrer neuen Website!");
        }
    }
    // Only the new project lies elsewhere; both other ways end in the second project.
    if (how != QLatin1String("new"))
        QCOMPARE(dbProjektPfad(), other);
    QVERIFY(!m_w->kopfModus());
    QCOMPARE(m_w->TabTree->currentIndex(), 0);
    QCOMPARE(m_w->tabHtml->tabText(0), QStringLiteral("Normal"));
    QVERIFY(m_w->tabHtml->isTabEnabled(2));
    QVERIFY(m_editor->bodyInnerHTML().contains(homeText));
    // Captured after the project change, so the checks below compare against whatever header this
    // project held.
    const std::optional<QString> headerBefore = readSetting(QStringLiteral("KopfHTML"));

    // The page typed into goes to the page, the header stays as it was.
    m_editor->pasteHTML(QStringLiteral("<p>neu getippt</p>"));
    m_w->seitespeichern->trigger();
    QVERIFY(pageHtml(QStringLiteral("00")).contains(QStringLiteral("neu getippt")));
    QCOMPARE(readSetting(QStringLiteral("KopfHTML")), headerBefore);

    // The header tab shows this project's header, and leaving it shows the page again.
    m_w->TabTree->setCurrentIndex(1);
    QVERIFY(m_w->kopfModus());
    QCOMPARE(m_editor->bodyInnerHTML(), expectedHeader);
    m_w->TabTree->setCurrentIndex(0);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("neu getippt")));
    QCOMPARE(readSetting(QStringLiteral("KopfHTML")), headerBefore);
}

void TestMainform::settingsRoundTripThroughControls()
{
    openWindow(kSmallSite);
    m_w->tbtitel->setPlainText(QStringLiteral("Reisebilder"));
    m_w->tbFTPServer->setText(QStringLiteral("ftp.reise.example"));
    m_w->tbftpuser->setText(QStringLiteral("anna"));
    m_w->tbftppasswort->setText(QStringLiteral("geheim"));
    m_w->tbmeta.at(1)->setPlainText(QStringLiteral(" Anna "));
    m_w->ComboGrundlayout->setCurrentIndex(m_w->ComboGrundlayout->findText(QStringLiteral("ohne alles")));
    m_w->ComboBlaettern->setCurrentIndex(3);
    m_w->ComboInhalt->setCurrentIndex(m_w->ComboInhalt->findText(QStringLiteral("720 px")));
    m_w->CheckRundeEcke->setChecked(false);
    // The third radio button of Opimmodekopf, index 2, is checked.
    m_w->Opimmodekopf.at(2)->setChecked(true);
    m_w->OptionVorschauOhneTitel->setChecked(true);
    m_w->cbeinzwei.at(1)->click();

    // The FTP password is not kept in the settings table: its row stays empty, and the single
    // entry in the secret store holds it.
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'ftppasswort'")).toString(),
             QString());
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'MetaAuthor'")).toString(),
             QStringLiteral("Anna "));
    QCOMPARE(m_secrets->secrets.size(), 1);

    // Everything comes back when the project is opened again.
    const SiteSettings saved = m_w->siteSettings();
    m_w->tbtitel->setPlainText(QStringLiteral("anders"));
    m_w->tbftppasswort->clear();
    QVERIFY(m_w->einstellungenladen(nullptr));
    SiteSettings expected = saved;
    expected.metaAuthor = QStringLiteral("Anna");
    QCOMPARE(m_w->siteSettings(), expected);
    // The password comes back from the secret store, since the settings table holds an empty
    // value.
    QCOMPARE(m_w->tbftppasswort->text(), QStringLiteral("geheim"));
    QVERIFY(m_w->OptionVorschauOhneTitel->isChecked());
    QCOMPARE(m_w->ComboGrundlayout->currentText(), QStringLiteral("ohne alles"));
}

void TestMainform::secondProjectStartsFromInitialSettings()
{
    openWindow(kSmallSite);
    m_w->tbFTPServer->setText(QStringLiteral("ftp.erstes.example"));
    m_w->tbftpuser->setText(QStringLiteral("anna"));
    m_w->tbftppasswort->setText(QStringLiteral("geheim"));
    m_w->tbschriftart->setPlainText(QStringLiteral("Tahoma"));
    // Saves the first project's settings, including the password into the secret store.
    m_w->cbeinstellungen_Click();

    // A second project with only the template's rows.
    closeProjectDb();
    QVERIFY(!makeProject(m_env->file(QStringLiteral("zweites.db")), kSmallSite).isEmpty());
    QVERIFY(m_w->einstellungenladen(nullptr));
    // Server, user, password and font all return to the initial values, though the secret store
    // still holds the first project's password.
    QCOMPARE(m_w->tbFTPServer->text(), SiteSettings::initial().ftpServer);
    QCOMPARE(m_w->tbftpuser->text(), QString());
    QCOMPARE(m_w->tbftppasswort->text(), QString());
    QCOMPARE(m_w->tbschriftart->toPlainText(), QStringLiteral("Arial"));
    m_w->cbeinstellungen_Click();
    // Saving the initial server stores it with one trailing space appended.
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'ftpserver'")).toString(),
             SiteSettings::initial().ftpServer + u' ');
    QCOMPARE(m_w->ComboGrundlayout->currentText(), QStringLiteral("Navigation linke Seite"));
}

void TestMainform::longStoredSettingsSurviveASave_data()
{
    // key is the setting's row, stored what is put there directly, saved what a save must write
    // back.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString description = QString(299, u'd');
    // 299 characters; the save appends one space, making 300.
    QTest::newRow("meta description of 299") << "MetaDescription" << description << description + u' ';
    const QString title = QString(254, u'Ü') + emoji + QStringLiteral(" und mehr");
    // 254 copies of a two-byte UTF-8 letter, then the character built from the bytes above, then "
    // und mehr"; saved unchanged.
    QTest::newRow("title past its limit") << "Titel" << title << title;
    const QString font = QStringLiteral("Verdana, ").repeated(30) + QStringLiteral("serif");
    // Nine characters repeated 30 times make 270, plus "serif" makes 275; saved with one trailing
    // space.
    QTest::newRow("font list of 275") << "Schriftart" << font << font + u' ';
    // 16 characters of host and path plus 250 letters make 266.
    const QString url = QStringLiteral("www.example.org/") + QString(250, u'x');
    QTest::newRow("base URL") << "BasisURL" << url << url;
    // Five digits for a box meant for fewer; stored and saved unchanged.
    QTest::newRow("thumbnail size wider than its box") << "VorschauBreite" << "12345" << "12345";
}

// A value longer than its box (from another or an older project file) is shown and saved whole.
void TestMainform::longStoredSettingsSurviveASave()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, saved);
    openWindow(kSmallSite);
    // Written straight into the database, so the value never passed through the box's own limit.
    QVERIFY(writeSetting(key, stored));
    // Loading puts the value into its box; the save then writes the box back.
    QVERIFY(m_w->einstellungenladen(nullptr));
    m_w->cbeinstellungen_Click();
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ?"), { key }).toString(), saved);
}

void TestMainform::pastedSettingStopsAtAWholeCharacter()
{
    openWindow(kSmallSite);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 254 copies of a letter that needs two UTF-8 bytes.
    const QString start = QString(254, u'Ü');
    m_w->tbmeta.at(0)->setPlainText(start);
    m_w->tbmeta.at(0)->moveCursor(QTextCursor::End);
    // The clipboard holds the character twice; the box keeps only one, and whole, after the 254
    // letters.
    QApplication::clipboard()->setText(emoji + emoji);
    m_w->tbmeta.at(0)->paste();
    QCOMPARE(m_w->tbmeta.at(0)->toPlainText(), start + emoji);
    m_w->cbeinstellungen_Click();
    // SQLite's hex() gives upper-case digits, so the expected bytes are the UTF-8 of start,
    // character and trailing space, hexed and upper-cased the same way.
    QCOMPARE(value(QStringLiteral("SELECT hex(Wert) FROM Einstellungen WHERE Einstellung = 'MetaDescription'")).toString(),
             QString::fromLatin1(QString(start + emoji + u' ').toUtf8().toHex().toUpper()));
}

void TestMainform::iniLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("treeTab");
    // Lower-case "eng" is accepted as ENG; an unknown code or a missing key leaves German.
    QTest::newRow("eng in lower case") << "eng" << "ENG" << "Tree";
    QTest::newRow("GER") << "GER" << "GER" << "Baum";
    QTest::newRow("unknown code") << "FR" << "GER" << "Baum";
    QTest::newRow("no key") << QString() << "GER" << "Baum";
}

void TestMainform::iniLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, language);
    QFETCH(QString, treeTab);
    const QString project = makeProject(m_env->file(QStringLiteral("p.db")), kSmallSite);
    closeProjectDb();
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), project, iniFilePath());
    // A null stored value writes no Language key, which is the "no key" row; an empty string would
    // still write one.
    if (!stored.isNull())
        WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), stored, iniFilePath());
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    // Form_Load reads the language, applies it, and opens the last project named in the INI file.
    m_w->Form_Load();
    QCOMPARE(AktSprache, language);
    QCOMPARE(m_w->ENG->isChecked(), language == QLatin1String("ENG"));
    QCOMPARE(m_w->GER->isChecked(), language == QLatin1String("GER"));
    QCOMPARE(m_w->TabTree->tabText(0), treeTab);
    // Every row of the window's texts found its control.
    QVERIFY(m_prompter->boxes.isEmpty());
    // The last project is open with its home page shown.
    QCOMPARE(dbProjektPfad(), project);
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@00"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 00")));
}

void TestMainform::firstStartProposesAVisibleFolder_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << QStringLiteral("GER");
    QTest::newRow("English") << QStringLiteral("ENG");
}

// The first start on a fresh home folder: the project made from the template names the
// visible folder every later wizard proposes, the wizard proposes it, and nothing is made for
// it (least of all a hidden folder in the program's data) before the user stores it.
void TestMainform::firstStartProposesAVisibleFolder()
{
    QFETCH(QString, language);
    // HOME is pointed at a fresh folder inside the test environment; the scope guard puts the old
    // value back even when a check returns early.
    const QByteArray home = qgetenv("HOME");
    QVERIFY(QDir().mkpath(m_env->file(QStringLiteral("home"))));
    qputenv("HOME", m_env->file(QStringLiteral("home")).toUtf8());
    auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
    // The folder the wizard is expected to propose, under the new home folder.
    const QString folder = m_env->file(QStringLiteral("home/Galvora/export/"));
    WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), language, iniFilePath());
    Registry::saveSetting(QStringLiteral("Assistent"), QStringLiteral("ja"));

    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    QString proposed;
    bool madeAtWizard = true;
    QTimer poll;
    poll.setInterval(20);
    // Polls every 20 ms for the wizard that Form_Load opens; it records the proposed folder,
    // checks whether either folder already exists while the wizard is up, then rejects it.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *wizard = qobject_cast<FrmAssistent *>(QApplication::activeModalWidget());
        if (!wizard)
            return;
        poll.stop();
        proposed = wizard->tbexportpfad->text();
        madeAtWizard = QFileInfo::exists(folder) || QFileInfo::exists(AppPaths::dataFolder() + QStringLiteral("/exportpfad"));
        wizard->reject();
    });
    poll.start();
    m_w->Form_Load();
    // With no last project, Form_Load makes gvrneu.db in the data folder from the template.
    QCOMPARE(dbProjektPfad(), AppPaths::dataFolder() + QStringLiteral("/gvrneu.db"));
    QCOMPARE(proposed, folder);
    QVERIFY(!madeAtWizard);
    QCOMPARE(m_w->tbpfadexport->text(), folder);
    QVERIFY(m_prompter->boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(AppPaths::dataFolder() + QStringLiteral("/exportpfad")));
}

void TestMainform::cancelledStartLeavesUsableWindowWithoutProject()
{
    // LastFile names weg.db, which was never created.
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), m_env->file(QStringLiteral("weg.db")), iniFilePath());
    m_prompter->answers.enqueue(MsgBox::Cancel); // message 14: no other file
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    m_w->Form_Load();
    QVERIFY(m_prompter->shown(14));
    // After message 14 is cancelled, message 15 is shown as well.
    QVERIFY(m_prompter->shown(15));
    // The window stays loaded and usable, only without an open project.
    QVERIFY(!m_w->isUnloaded());
    QVERIFY(!dbProjekt().isValid());
    // Nothing is waiting to be saved, so the tabs switch as usual.
    QVERIFY(!m_w->SeiteGeaendert);
    m_w->TabTree->setCurrentIndex(1);
    QVERIFY(m_w->kopfModus());
    m_w->TabTree->setCurrentIndex(0);
    QVERIFY(!m_w->kopfModus());
}

// The last project turned out damaged: the start says so, opens no project (an empty tree,
// no settings to save, nothing for the wizard to write into), and the file keeps every byte.
void TestMainform::damagedLastProjectIsNotOpened()
{
    const QString file = makeProject(m_env->file(QStringLiteral("p.db")),
                                     { { "00", "Start" }, { "01", "Eins" }, { "02", "Zwei" } });
    QVERIFY(!file.isEmpty());
    closeProjectDb();
    // Damages the file in the "zeroed" way of the fixture, then keeps its bytes for the comparison
    // at the end.
    QVERIFY(fixture::damageProject(file, QStringLiteral("zeroed")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), file, iniFilePath());
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    m_w->Form_Load();
    QVERIFY(!m_w->isUnloaded());
    QVERIFY(!dbProjekt().isValid());
    bool told = false;
    // The tests run in German, so the damage notice is found by the word "beschädigt" in any box
    // shown.
    for (const MessageBoxRequest &box : m_prompter->boxes)
        told = told || box.text.contains(QStringLiteral("beschädigt"));
    QVERIFY(told);
    QCOMPARE(m_w->TreeView1->topLevelItemCount(), 0);
    // With no project open, saving the settings fails.
    QVERIFY(!m_w->cbeinstellungen_Click());
    // The window is destroyed first, so anything it does on closing has happened before the file
    // is read again.
    m_w.reset();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == before);
}

void TestMainform::dropMovesPageAndShowsItByKey()
{
    // Two pages with the same heading: the moved one must be found by its new ID.
    openWindow({{"00", "Start"}, {"01", "- - -"}, {"02", "X"}, {"03", "- - -"}});
    press(QStringLiteral("@01"));
    // Moving 01 behind 03 renumbers the pages: X moves up to 01, and the moved page's text ends up
    // under 03.
    dropOnto(QStringLiteral("@03"), 1); // behind 03
    QVERIFY(m_dialogSeen);
    QCOMPARE(pageHtml(QStringLiteral("03")).contains(QStringLiteral("Text 01")), true);
    QCOMPARE(pageHeading(QStringLiteral("01")), QStringLiteral("X"));
    // The moved page is shown by its new key @03, not looked up by a heading that two pages share.
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@03"));
    QCOMPARE(PageTree::keyOf(m_w->pageTree()->selected()), QStringLiteral("@03"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 01")));
    QCOMPARE(m_w->pageTree()->node(QStringLiteral("@01"))->text(0), QStringLiteral("X"));
}

void TestMainform::droppedHomePageIsRefused()
{
    openWindow(kSmallSite);
    // No page was pressed, so the home page @00 is current; its drop is refused before the move
    // dialog.
    dropOnto(QStringLiteral("@02"), 1);
    QVERIFY(!m_dialogSeen);
    // The refusal is reported as message 8.
    QVERIFY(m_prompter->shown(8));
    QCOMPARE(pageHeading(QStringLiteral("02")), QStringLiteral("Kontakt"));
}

void TestMainform::cancelledMoveChangesNothing()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@02"));
    // The dialog opens and is cancelled: headings and the page shown stay as before.
    dropOnto(QStringLiteral("@01"), -1);
    QVERIFY(m_dialogSeen);
    QCOMPARE(pageHeading(QStringLiteral("02")), QStringLiteral("Kontakt"));
    QCOMPARE(pageHeading(QStringLiteral("01")), QStringLiteral("Reisen"));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@02"));
}

void TestMainform::droppedChangedPageIsSavedAndNamedByItsNewHeading()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@02"));
    m_editor->setBodyInnerHTML(QStringLiteral("<h3 id=\"ueberschrift\">Impressum</h3><p>neu</p>"));
    m_w->SeiteGeaendert = true;
    // Even with the dialog cancelled, the changed page was saved before it opened, so its new
    // heading is stored.
    dropOnto(QStringLiteral("@01"), -1);
    QVERIFY(m_dialogSeen);
    QCOMPARE(pageHeading(QStringLiteral("02")), QStringLiteral("Impressum"));
    // The dialog names the page as it was just saved, not by the heading it had before.
    QCOMPARE(m_dialogSource, QStringLiteral("Impressum"));
    QVERIFY(!m_w->SeiteGeaendert);
}

void TestMainform::newPageIsSavedOnNextPress()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@02"));
    // The new page becomes the first child of 02, key @0201, is shown with its default heading and
    // counts as changed.
    m_w->seiteneu->trigger();
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@0201"));
    QVERIFY(m_w->SeiteGeaendert);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral(">neue Seite<")));
    // The window title shows no raw key.
    QVERIFY(!m_w->windowTitle().contains(u'@'));
    // Only the next press saves the new page and gives it a node in the tree.
    press(QStringLiteral("@01"));
    QCOMPARE(pageHeading(QStringLiteral("0201")), QStringLiteral("neue Seite"));
    QVERIFY(m_w->pageTree()->node(QStringLiteral("@0201")));
}

void TestMainform::deletedPageLeavesHomePageShown()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    // Yes to the question about deleting a page with sub-pages.
    m_prompter->answers.enqueue(MsgBox::Yes);
    m_w->seiteloeschen->trigger();
    QVERIFY(m_prompter->shown(23)); // the page has sub-pages
    QCOMPARE(pageHeading(QStringLiteral("01")), QStringLiteral("Kontakt"));
    // 01 went with 0102 and 0110, three of five pages, leaving two; 02 moved up to become 01.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Seite")).toInt(), 2);
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@00"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 00")));
}

void TestMainform::deletingAfterTreeKeysTakesThePageShown()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@02"));
    m_editor->pasteHTML(QStringLiteral("<p>bearbeitet</p>"));
    // One arrow key shows the page above, as a press does: the changed page is saved first.
    m_w->TreeView1->setFocus();
    // With 01 collapsed, Up from 02 reaches 01.
    QTest::keyClick(m_w->TreeView1, Qt::Key_Up);
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    QCOMPARE(PageTree::keyOf(m_w->pageTree()->selected()), QStringLiteral("@01"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 01")));
    QVERIFY(pageHtml(QStringLiteral("02")).contains(QStringLiteral("bearbeitet")));
    m_prompter->answers.enqueue(MsgBox::Yes);
    m_w->seiteloeschen->trigger();
    QVERIFY(m_prompter->shown(23));
    // The page shown went with its sub-pages; the saved page moved up into the gap.
    QCOMPARE(pageHeading(QStringLiteral("01")), QStringLiteral("Kontakt"));
    // The old 02, now 01, holds the text saved by the arrow key.
    QVERIFY(pageHtml(QStringLiteral("01")).contains(QStringLiteral("bearbeitet")));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Seite")).toInt(), 2);
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@00"));
}

void TestMainform::treeKeysShowTheHighlightedPage_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys"); // space-separated: a key name, or one letter typed
    QTest::addColumn<bool>("changed"); // the start page holds an unsaved change
    QTest::addColumn<QString>("shown");
    // From @00, End reaches @02, the last visible node, since 01 is collapsed; typing "K" jumps to
    // Kontakt.
    QTest::newRow("down") << "@00" << "Down" << false << "@01";
    QTest::newRow("up, changed page saved first") << "@02" << "Up" << true << "@01";
    QTest::newRow("end") << "@00" << "End" << false << "@02";
    QTest::newRow("type-ahead") << "@00" << "K" << true << "@02";
    QTest::newRow("open the branch, then down") << "@01" << "Right Down" << false << "@0102";
    // From @0110, two Left presses end on its parent @01.
    QTest::newRow("left to the parent") << "@0110" << "Left Left" << true << "@01";
    QTest::newRow("return on the page shown") << "@01" << "Return" << false << "@01";
    QTest::newRow("ctrl+space keeps the highlight") << "@01" << "CtrlSpace" << false << "@01";
    QTest::newRow("ctrl+down moves the highlight and the page") << "@00" << "CtrlDown" << false << "@01";
    // The same row shape as "down", but the start page cannot be saved, so it stays.
    QTest::newRow("changed page that cannot be saved stays") << "@01" << "Down" << true << "@01";
}

// The keys of the tree show the page they highlight, as a press does: the highlight and the
// page in the editor never differ.
void TestMainform::treeKeysShowTheHighlightedPage()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(bool, changed);
    QFETCH(QString, shown);
    openWindow(kSmallSite);
    press(start);
    QCOMPARE(m_w->AktSeitenKey, start);
    // A row expects a refusal when the page shown is the start page and it was changed; only the
    // last row matches.
    const bool refused = shown == start && changed;
    if (changed)
        m_editor->pasteHTML(QStringLiteral("<p>getippt</p>"));
    if (refused)
        m_w->tbdateiname->setText(QStringLiteral("../*.htm"));
    m_w->TreeView1->setFocus();
    for (const QString &key : keys.split(u' ')) {
        // A single letter is typed for the tree's type-ahead search; other names become a key
        // through QKeySequence::fromString, with three combinations handled on their own.
        if (key.size() == 1)
            QTest::keyClicks(m_w->TreeView1, key);
        else if (key == QLatin1String("CtrlSpace"))
            QTest::keyClick(m_w->TreeView1, Qt::Key_Space, Qt::ControlModifier);
        else if (key == QLatin1String("CtrlDown"))
            QTest::keyClick(m_w->TreeView1, Qt::Key_Down, Qt::ControlModifier);
        else if (key == QLatin1String("Return"))
            QTest::keyClick(m_w->TreeView1, Qt::Key_Return);
        else
            QTest::keyClick(m_w->TreeView1, Qt::Key(QKeySequence::fromString(key)[0].key()));
    }
    QCOMPARE(m_w->AktSeitenKey, shown);
    QCOMPARE(PageTree::keyOf(m_w->pageTree()->selected()), shown);
    // Selection, current item and the shown page must all agree.
    QCOMPARE(PageTree::keyOf(m_w->TreeView1->currentItem()), shown);
    // The page's text is "Text " plus its ID; for "@0102" the editor must contain "Text 0102".
    QVERIFY2(m_editor->bodyInnerHTML().contains(QStringLiteral("Text ") + shown.mid(1)),
             qPrintable(m_editor->bodyInnerHTML()));
    // Only a refused switch leaves the page marked as changed.
    QCOMPARE(m_w->SeiteGeaendert, refused);
    if (changed && !refused)
        QVERIFY(pageHtml(start.mid(1)).contains(QStringLiteral("getippt")));
    if (refused)
        QVERIFY(m_prompter->shown(kMsgBadFileName));
}

void TestMainform::questionsNameThePage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("command"); // delete, close
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("GER, delete a page alone")
        << "GER" << "@02" << "delete" << 22 << "Seite „Kontakt“ (ID 02): Wollen Sie diese Seite wirklich löschen?";
    QTest::newRow("ENG, delete a page alone")
        << "ENG" << "@02" << "delete" << 22 << "Page \"Kontakt\" (ID 02): Do you really want to delete this page?";
    QTest::newRow("GER, delete a page with sub-pages")
        << "GER" << "@01" << "delete" << 23 << "Seite „Reisen“ (ID 01): Diese Seite hat Unterseiten.";
    QTest::newRow("ENG, delete a sub-page")
        << "ENG" << "@0110" << "delete" << 22 << "Page \"Paris\" (ID 0110): Do you really want";
    QTest::newRow("GER, close with a changed page")
        << "GER" << "@0102" << "close" << 10 << "Seite „Rom“ (ID 0102): Das HTML-Dokument wurde geändert.";
    QTest::newRow("ENG, close with a changed page")
        << "ENG" << "@02" << "close" << 10 << "Page \"Kontakt\" (ID 02): The HTML document has been changed.";
}

// A question about a page says which page: its heading and its ID, in the interface language.
void TestMainform::questionsNameThePage()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(QString, command);
    QFETCH(int, message);
    QFETCH(QString, text);
    openWindow(kSmallSite);
    chooseLanguage(*m_w, language);
    press(page);
    m_prompter->boxes.clear();
    // Cancel to every question, so neither the delete nor the close goes ahead.
    m_prompter->answers.enqueue(MsgBox::Cancel);
    if (command == QLatin1String("delete")) {
        m_w->seiteloeschen->trigger();
    } else {
        m_editor->pasteHTML(QStringLiteral("<p>neu</p>"));
        m_w->FileExit->trigger();
    }
    // Exactly one message is shown, with the expected number.
    QCOMPARE(m_prompter->messageNumbers(), QList<int>{message});
    QVERIFY2(m_prompter->boxes.first().text.startsWith(text), qPrintable(m_prompter->boxes.first().text));
    // Nothing happened: the page is there and still shown.
    QCOMPARE(m_w->AktSeitenKey, page);
    QVERIFY(!pageHeading(page.mid(1)).isEmpty());
    QVERIFY(!m_w->isUnloaded());
}

void TestMainform::closeWithChangedPageAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves") << int(MsgBox::Yes) << true << true;
    QTest::newRow("no drops") << int(MsgBox::No) << true << false;
    QTest::newRow("cancel stays") << int(MsgBox::Cancel) << false << false;
    // MsgBox::None, a question without an answer, behaves like Cancel.
    QTest::newRow("no box stays") << int(MsgBox::None) << false << false;
}

void TestMainform::closeWithChangedPageAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    openWindow(kSmallSite);
    const QString project = dbProjektPfad();
    press(QStringLiteral("@01"));
    m_editor->pasteHTML(QStringLiteral("<p>zuletzt</p>"));
    // The answer goes in as an int, the type of the data column.
    m_prompter->answers.enqueue(answer);
    m_w->FileExit->trigger();
    QVERIFY(m_prompter->shown(10));
    QCOMPARE(m_w->isUnloaded(), closed);
    if (!closed) {
        QVERIFY(m_w->SeiteGeaendert);
        QVERIFY(dbProjekt().isValid());
        return;
    }
    // Closing closes the project database; it is opened again to read what the close wrote.
    QVERIFY(!dbProjekt().isValid());
    QVERIFY(openProjectDb(project));
    QCOMPARE(pageHtml(QStringLiteral("01")).contains(QStringLiteral("zuletzt")), saved);
    // The page shown is recorded as LastActivePage whether its text was saved or dropped.
    QCOMPARE(readSetting(QStringLiteral("LastActivePage")).value_or(QString()), QStringLiteral("01"));
}

void TestMainform::closeWithUnsavedSettingsAsks_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    // With nothing edited no question comes, so the queued Cancel is never used and the window
    // closes.
    QTest::newRow("nothing changed: no question") << false << int(MsgBox::Cancel) << true << "Meine Website";
    QTest::newRow("yes saves") << true << int(MsgBox::Yes) << true << "Reisebilder";
    QTest::newRow("no drops") << true << int(MsgBox::No) << true << "Meine Website";
    QTest::newRow("cancel stays") << true << int(MsgBox::Cancel) << false << "Meine Website";
    QTest::newRow("no box stays") << true << int(MsgBox::None) << false << "Meine Website";
}

void TestMainform::closeWithUnsavedSettingsAsks()
{
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    openWindow(kSmallSite);
    const QString project = dbProjektPfad();
    // A saved setting is no longer pending.
    m_w->tbradius->setText(QStringLiteral("12"));
    m_w->cbeinstellungen_Click();
    if (edit)
        m_w->tbtitel->setPlainText(QStringLiteral("Reisebilder"));
    m_prompter->answers.enqueue(answer);
    m_w->FileExit->trigger();
    // The question is asked only when the title was edited after the last save.
    QCOMPARE(m_prompter->shown(kMsgSettingsChanged), edit);
    QCOMPARE(m_w->isUnloaded(), closed);
    if (!closed) {
        // A close that stays keeps the edited title in its box.
        QCOMPARE(m_w->tbtitel->toPlainText(), QStringLiteral("Reisebilder"));
        return;
    }
    QVERIFY(openProjectDb(project));
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'Titel'")).toString(), stored);
    QCOMPARE(value(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'Eckradius'")).toString(),
             QStringLiteral("12"));
}


void TestMainform::editorPressesMarkThePage_data()
{
    QTest::addColumn<bool>("key");
    QTest::newRow("key press") << true;
    QTest::newRow("mouse press") << false;
}

void TestMainform::editorPressesMarkThePage()
{
    QFETCH(bool, key);
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    QVERIFY(!m_w->SeiteGeaendert);
    // The press alone marks the page, before the engine reports what it changed.
    if (key)
        m_editor->pressKey();
    else
        m_editor->pressMouse();
    QVERIFY(m_w->SeiteGeaendert);
}

void TestMainform::lostEditorDocumentIsNotStored()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    const QString stored = pageHtml(QStringLiteral("01"));
    QVERIFY(stored.contains(QStringLiteral("Text 01")));
    m_editor->pasteHTML(QStringLiteral("<p>geändert</p>"));
    // The fake editor loses its document, standing for a restarted engine with an empty one.
    m_editor->loseDocument();
    press(QStringLiteral("@02"));
    // The empty document of the restarted engine never replaces the stored page.
    QCOMPARE(pageHtml(QStringLiteral("01")), stored);
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@02"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 02")));
    // The press loads page 02 into a new document.
    QVERIFY(!m_editor->documentLost());
    // Exactly one message box is shown during this.
    QCOMPARE(m_prompter->boxes.size(), 1);
}

void TestMainform::previewShowsPageAsLastSaved()
{
    // Built before the window, so every open request is recorded in shell.opened.
    FakeShell shell;
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    m_editor->pasteHTML(QStringLiteral("<p>Noch nicht gespeichert</p>"));
    QVERIFY(m_w->SeiteGeaendert);

    // The third entry of SeiteSub opens the preview.
    m_w->SeiteSub.at(2)->trigger();

    QCOMPARE(shell.opened.size(), 1);
    const QString opened = shell.opened.first();
    // The preview file lies in the preview folder and holds the page as stored, without the
    // unsaved paragraph.
    QVERIFY2(opened.startsWith(previewFolder()), qPrintable(opened));
    QFile page(opened);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray written = page.readAll();
    QVERIFY(written.contains("Text 01"));
    QVERIFY(!written.contains("Noch nicht gespeichert"));
    // The page in the editor stays as it was, still to be saved.
    QVERIFY(m_w->SeiteGeaendert);
    QVERIFY(!pageHtml(QStringLiteral("01")).contains(QStringLiteral("Noch nicht gespeichert")));
}

// The label beside the customer-ID box shows the print partner's address and opens exactly
// that address when clicked.
void TestMainform::printPartnerLabelOpensItsAddress()
{
    FakeShell shell;
    openWindow(kSmallSite);
    QLabel *link = m_w->labelPrinzora;
    QVERIFY(link);
    QCOMPARE(link->text(), QString::fromLatin1(kPrintPartnerAddress));
    QVERIFY(link->font().underline());
    // In the highlight's hue, readable on the window's ground.
    const QPalette colours = link->palette();
    // The link's text colour has the hue of the highlight colour.
    QCOMPARE(colours.color(QPalette::WindowText).hue(), colours.color(QPalette::Highlight).hue());
    QVERIFY(contrastRatio(colours.color(QPalette::WindowText), colours.color(QPalette::Window)) >= kReadableContrast);
    m_w->eng_Click(); // no translation row changes the address
    QCOMPARE(link->text(), QString::fromLatin1(kPrintPartnerAddress));

    QTabWidget *tabs = m_w->tabHtml;
    // Makes the tab that holds the link current, so it can be shown and clicked.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(link))
            tabs->setCurrentIndex(i);
    // QTRY_VERIFY retries while events run, until the link is shown or the timeout passes.
    QTRY_VERIFY(link->isVisible());
    QTest::mouseClick(link, Qt::RightButton);
    // A right click opens nothing; only the left click below opens the address.
    QVERIFY(shell.opened.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(shell.opened, QStringList{QString::fromLatin1(kPrintPartnerAddress)});
}

void TestMainform::publishingSavesChangedPageFirst()
{
    openWindow(kSmallSite);
    press(QStringLiteral("@01"));
    m_editor->pasteHTML(QStringLiteral("<p>Vor dem Export</p>"));
    bool windowSeen = false;
    QTimer poll;
    poll.setInterval(10);
    // Polls for the export window that the first NetSub action opens modally, notes it and closes
    // it.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *window = qobject_cast<frmHTMLExport *>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll.stop();
        windowSeen = true;
        window->close();
    });
    poll.start();
    m_w->NetSub.at(0)->trigger();
    poll.stop();
    QVERIFY(windowSeen);
    // The changed page was saved before the export window opened.
    QVERIFY(pageHtml(QStringLiteral("01")).contains(QStringLiteral("Vor dem Export")));
    QVERIFY(!m_w->SeiteGeaendert);
}

void TestMainform::silentEditorGivesNoEmptyPage()
{
    openWindow(kSmallSite);
    const QString stored = pageHtml(QStringLiteral("00"));
    // Marked changed by hand, with the editor set to give no answers.
    m_w->SeiteGeaendert = true;
    m_editor->unanswered = true;
    // The source tab is not shown with an empty text: the editor stays in front.
    m_w->tabHtml->setCurrentIndex(1);
    QCOMPARE(m_w->tabHtml->currentIndex(), 0);
    // The source box keeps the text it had before, not an empty one.
    QVERIFY(m_w->tbhtml->toPlainText().contains(QStringLiteral("Text 00")));
    QVERIFY(m_prompter->shown(kMsgEditorSilent));
    // A save stores nothing and reports it; the page stays changed.
    m_prompter->boxes.clear();
    // SavePage returns false and writes nothing while the editor is silent.
    QVERIFY(!m_w->SavePage(m_w->AktSeitenKey));
    QVERIFY(m_prompter->shown(kMsgEditorSilent));
    QCOMPARE(pageHtml(QStringLiteral("00")), stored);
    QVERIFY(m_w->SeiteGeaendert);
    // Once it answers again, both work.
    m_editor->unanswered = false;
    // With the editor answering, the source tab opens and the save succeeds.
    m_w->tabHtml->setCurrentIndex(1);
    QCOMPARE(m_w->tabHtml->currentIndex(), 1);
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
}

// QTEST_MAIN builds the QApplication the widgets need and runs every test; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMainform)
#include "tst_mainform.moc"
