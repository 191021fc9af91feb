// The editor's menus, toolbars, context menu and dialogs in the main window, over the fake
// editor: which command each item runs, how the states follow the editor, the dialogs, and
// the HTML-file commands.

#include "mainform.h"
#include "thumbnailcommands.h"

#include "editorcommands.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "formsuchenersetzen.h"
#include "frmtabelleneigenschaften.h"
#include "globals.h"
#include "htmlfilecommands.h"
#include "inserthtmldlg.h"
#include "inserttabledlg.h"
#include "mainformfixture.h"
#include "messages.h"
#include "pagetree.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// Three pages with keys "00", "01" and "02". The HTML-file tests use node "@01" and expect its
// text to contain "Text 01".
const QList<Page> kSite = {{"00", "Start"}, {"01", "Reisen"}, {"02", "Kontakt"}};

} // namespace

// Checks the main window's editor commands over a fake editor that records every command and
// answers status queries from scripted tables.
class TestEditorCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void itemsRunTheirCommands_data();
    void itemsRunTheirCommands();
    void toolbarFollowsStatuses_data();
    void toolbarFollowsStatuses();
    void fontBoxesShowWithoutApplying();
    void justifyButtonsShowPictures_data();
    void formattingToolbarFitsTheWindow_data();
    void formattingToolbarFitsTheWindow();
    void justifyButtonsShowPictures();
    void formatMenuNamesAndChecks();
    void editMenuStatesAndTabs();
    void commandsActOnlyOnTheEditorTab();
    void cancelledColourChangesNothing();
    void contextMenuThroughTheEditor();
    void marquee();

    void searchAndReplaceWindow();
    void insertTableDialog();
    void insertTableNamesTheLimits_data();
    void insertTableNamesTheLimits();
    void insertHtmlDialog();
    void tablePropertiesDialog();
    void tablePropertiesOutsideTable();
    void removeShadowPointsAtOriginal();
    void addShadowToRealJpeg();

    void htmlFileNewAsksAboutThePage();
    void htmlFileIsNeverStoredAsPage();
    void failedOpenLeavesEditor();
    void translatedInBothLanguages();
    void accessKeysAreUnique_data();
    void accessKeysAreUnique();

private:
    void openWindow();
    // The Extras menu's language item of language ("GER" or "ENG").
    void switchLanguage(const QString &language);
    // Runs act; the modal dialog of type D that it opens gets handle, then is closed.
    template <class D>
    bool withDialog(const std::function<void()> &act, const std::function<void(D *)> &handle);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    // Kept only to script and inspect the fake editor. It is handed to the main window in
    // openWindow and never deleted in this class.
    FakeHtmlEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
    // The main window's EditorCommands, set in openWindow; unset in tests before that call.
    EditorCommands *m_c = nullptr;
};

void TestEditorCommands::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    // No is the default answer, so an unscripted question declines rather than cancels.
    m_prompter->defaultAnswer = MsgBox::No;
    AktSprache = QStringLiteral("GER");
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
}

void TestEditorCommands::cleanup()
{
    m_w.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
}

void TestEditorCommands::openWindow()
{
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), kSite).isEmpty());
    m_editor = new FakeHtmlEditor;
    // The names the fake reports for block formats. The Format menu takes its item texts from
    // these on the first document.
    m_editor->blockFormatNames = {QStringLiteral("Normal"), QStringLiteral("Überschrift 1"),
                                  QStringLiteral("Überschrift 2")};
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    m_c = m_w->editorCommands();
    // The fixed size gives every test the same layout. formattingToolbarFitsTheWindow resizes it
    // again.
    m_w->resize(900, 600);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QVERIFY(m_w->einstellungenladen(nullptr));
    // The page tree is built before the current page is loaded into the editor.
    m_w->ZeigeStruktur();
    m_w->loadCurrentPage();
    // EditorReady is set asynchronously once the editor reports its document, so the check is
    // retried.
    QTRY_VERIFY(m_c->EditorReady);
    // Until the editor reports its first display, the formatting buttons are off.
    QVERIFY(!m_c->toolbarButton(QStringLiteral("Bold"))->isEnabled());
    // The first display change turns the formatting buttons on. Clearing the command log
    // afterwards lets each test count only its own commands.
    m_editor->changeDisplay();
    m_editor->commands.clear();
}

void TestEditorCommands::switchLanguage(const QString &language)
{
    if (language == QLatin1String("ENG"))
        m_w->eng_Click();
    else
        m_w->GER_Click();
}

template <class D>
bool TestEditorCommands::withDialog(const std::function<void()> &act, const std::function<void(D *)> &handle)
{
    // A 10 ms timer polls for a modal D while act() runs, usually inside the dialog's own event
    // loop. The first match stops the poll and is passed to handle; if still open, it is rejected
    // so act() returns. The result tells whether such a dialog appeared.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopping before handle runs keeps a later tick from handling the same dialog a second
        // time.
        poll.stop();
        seen = true;
        handle(dialog);
        // handle may already have closed the dialog, e.g. with its OK button; only a dialog still
        // shown is rejected.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    act();
    // Stopping again covers an act() that opened no dialog, so the timer never fired a match.
    poll.stop();
    return seen;
}

void TestEditorCommands::itemsRunTheirCommands_data()
{
    // Each row names a menu array, an item index, and the command number and option the fake
    // editor must receive.
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("option");
    QTest::newRow("undo") << "editsub" << 0 << 5049 << 0;
    QTest::newRow("paste") << "editsub" << 5 << 5032 << 0;
    QTest::newRow("find") << "editsub" << 8 << 5008 << 0;
    QTest::newRow("insert row") << "TableSub" << 2 << 5021 << 0;
    QTest::newRow("split cell") << "TableSub" << 11 << 5047 << 0;
    QTest::newRow("bring to front") << "D2DSub" << 1 << 5041 << 0;
    QTest::newRow("lock") << "D2DSub" << 8 << 5027 << 0;
    QTest::newRow("picture") << "InsertSub1" << 0 << 5017 << 0;
    QTest::newRow("anchor") << "InsertSub1" << 1 << 5016 << 0;
    QTest::newRow("pictures menu, one picture") << "voksub" << 0 << 5017 << 0;
    // Toolbar rows expect option 2, menu rows option 0.
    QTest::newRow("bold") << "Toolbar1" << 0 << 5000 << 2;
    QTest::newRow("outdent") << "Toolbar1" << 5 << 5031 << 2;
    QTest::newRow("right") << "Toolbar1" << 9 << 5026 << 2;
}

void TestEditorCommands::itemsRunTheirCommands()
{
    QFETCH(QString, array);
    QFETCH(int, index);
    QFETCH(int, command);
    QFETCH(int, option);
    openWindow();
    QAction *item = nullptr;
    // Toolbar items are found by the key that InitToolbarCommands lists at the index, and the
    // pictures item by its member. Other arrays first take the first child action with the array's
    // object name.
    if (array == QLatin1String("Toolbar1"))
        item = m_c->toolbarButton(InitToolbarCommands().at(index).key);
    else if (array == QLatin1String("voksub"))
        item = m_c->voksub0;
    else
        item = m_w->findChildren<QAction *>(array).value(0);
    // In menu arrays, an action whose "index" property equals the row's index replaces that first
    // guess.
    for (QAction *a : m_w->findChildren<QAction *>(array))
        if (a->property("index").toInt() == index)
            item = a;
    QVERIFY(item);
    item->trigger();
    // Each item must send exactly one command.
    QCOMPARE(m_editor->commands.size(), 1);
    QCOMPARE(m_editor->commands.at(0).command, command);
    QCOMPARE(m_editor->commands.at(0).option, option);
    // Every item except the "find" row's command marks the page as changed.
    QVERIFY(m_w->SeiteGeaendert || command == 5008);
}

void TestEditorCommands::toolbarFollowsStatuses_data()
{
    // Four editor statuses, by the row names: disabled, enabled, latched and ninched. Each decides
    // whether Bold is usable and pressed.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("disabled") << 1 << false << false;
    QTest::newRow("enabled") << 3 << true << false;
    QTest::newRow("latched") << 7 << true << true;
    QTest::newRow("ninched") << 11 << true << false;
}

void TestEditorCommands::toolbarFollowsStatuses()
{
    QFETCH(int, status);
    QFETCH(bool, enabled);
    QFETCH(bool, pressed);
    openWindow();
    // One status applies to Bold and to both font queries, so buttons and boxes follow the same
    // value.
    m_editor->statuses.insert(DECMD_BOLD, status);
    m_editor->statuses.insert(DECMD_GETFONTNAME, status);
    m_editor->statuses.insert(DECMD_GETFONTSIZE, status);
    m_editor->queryValues.insert(DECMD_GETFONTNAME, QStringLiteral("Verdana"));
    m_editor->queryValues.insert(DECMD_GETFONTSIZE, 4);
    m_editor->changeDisplay();
    QAction *bold = m_c->toolbarButton(QStringLiteral("Bold"));
    QCOMPARE(bold->isEnabled(), enabled);
    QCOMPARE(bold->isChecked(), pressed);
    // The font boxes: text for 3 and 7, empty otherwise; usable for 3, 7 and 11.
    const bool shows = status == 3 || status == 7;
    QCOMPARE(m_c->FontCombo->currentText(), shows ? QStringLiteral("Verdana") : QString());
    QCOMPARE(m_c->FontCombo->isEnabled(), enabled);
    QCOMPARE(m_c->FontSizeCombo->currentText(), shows ? QStringLiteral("4") : QString());
    QCOMPARE(m_c->FontSizeCombo->isEnabled(), enabled);
    // A click shows what the editor says, not a toggled guess.
    bold->trigger();
    // After the click, Bold still shows the editor's state.
    QCOMPARE(bold->isChecked(), pressed);

    // A size query that fails while the size command is enabled shows an empty size box.
    m_editor->statuses.insert(DECMD_GETFONTSIZE, DECMDF_ENABLED);
    // An invalid QVariant stands for a failed size query.
    m_editor->queryValues.insert(DECMD_GETFONTSIZE, QVariant());
    m_editor->changeDisplay();
    QCOMPARE(m_c->FontSizeCombo->currentText(), QString());
    QVERIFY(m_c->FontSizeCombo->isEnabled());
}

void TestEditorCommands::fontBoxesShowWithoutApplying()
{
    openWindow();
    // A display change only shows the caret's font name; it must not send any set-font command.
    m_editor->statuses.insert(DECMD_GETFONTNAME, DECMDF_ENABLED);
    m_editor->queryValues.insert(DECMD_GETFONTNAME, QStringLiteral("Tahoma"));
    m_editor->changeDisplay();
    QCOMPARE(m_c->FontCombo->currentText(), QStringLiteral("Tahoma"));
    QVERIFY(!m_editor->wasRun(DECMD_SETFONTNAME));
    QVERIFY(!m_editor->wasRun(DECMD_SETFONTSIZE));
    // A user's choice applies the name of the list entry, and the size by its position.
    emit m_c->FontCombo->activated(1);
    QCOMPARE(m_editor->commands.last().command, int(DECMD_SETFONTNAME));
    QCOMPARE(m_editor->commands.last().argument.toString(), QStringLiteral("Times New Roman"));
    emit m_c->FontSizeCombo->activated(4);
    QCOMPARE(m_editor->commands.last().command, int(DECMD_SETFONTSIZE));
    QCOMPARE(m_editor->commands.last().argument.toInt(), 5);
    // Before the first document is complete, choices are ignored.
    m_c->EditorReady = false;
    m_editor->commands.clear();
    emit m_c->FontCombo->activated(2);
    QVERIFY(m_editor->commands.isEmpty());
}

void TestEditorCommands::formatMenuNamesAndChecks()
{
    openWindow();
    // The Format menu has 16 items. The first ones take the three reported names, so index 1 reads
    // "Überschrift 1", index 2 is shown and index 3 is hidden.
    QCOMPARE(m_c->FormatSub.size(), 16);
    QCOMPARE(m_c->FormatSub.at(1)->text(), QStringLiteral("Überschrift 1"));
    QVERIFY(m_c->FormatSub.at(2)->isVisible());
    QVERIFY(!m_c->FormatSub.at(3)->isVisible());
    m_editor->statuses.insert(DECMD_GETBLOCKFMT, DECMDF_ENABLED);
    m_editor->queryValues.insert(DECMD_GETBLOCKFMT, QStringLiteral("Überschrift 1"));
    // Opening the menu queries the current block format and checks the item with that name.
    m_c->Format_Click();
    QVERIFY(m_c->FormatSub.at(1)->isChecked());
    QVERIFY(!m_c->FormatSub.at(0)->isChecked());
    // Choosing an item sends the set-block-format command with the item's name and its index as
    // the option.
    m_c->FormatSub.at(2)->trigger();
    QCOMPARE(m_editor->commands.last().command, int(DECMD_SETBLOCKFMT));
    QCOMPARE(m_editor->commands.last().argument.toString(), QStringLiteral("Überschrift 2"));
    QCOMPARE(m_editor->commands.last().option, 2);
    // With the query disabled, every item is disabled and unchecked.
    m_editor->statuses.insert(DECMD_GETBLOCKFMT, DECMDF_DISABLED);
    m_c->Format_Click();
    for (QAction *a : std::as_const(m_c->FormatSub)) {
        QVERIFY(!a->isEnabled());
        QVERIFY(!a->isChecked());
    }
    // Later documents do not rename the items; the display change shows the format.
    m_editor->blockFormatNames = {QStringLiteral("Anders")};
    // A later page reports other names, yet item 0 keeps "Normal"; the short wait lets the load
    // finish.
    m_w->loadCurrentPage();
    QTest::qWait(20);
    QCOMPARE(m_c->FormatSub.at(0)->text(), QStringLiteral("Normal"));
    m_editor->statuses.insert(DECMD_GETBLOCKFMT, DECMDF_ENABLED);
    m_editor->changeDisplay();
    // A display change writes the current block format into the status bar's first panel.
    QCOMPARE(m_w->StatusBar1.at(0)->text(), QStringLiteral("Überschrift 1"));
}

void TestEditorCommands::editMenuStatesAndTabs()
{
    openWindow();
    // Opening the Edit menu sets each item from the editor's status. Undo is disabled here, while
    // items 1 and 10 stay enabled.
    m_editor->statuses.insert(DECMD_UNDO, DECMDF_DISABLED);
    m_c->Edit_Click();
    QVERIFY(!m_c->editsub.at(0)->isEnabled());
    QVERIFY(m_c->editsub.at(1)->isEnabled());
    QVERIFY(m_c->editsub.at(10)->isEnabled());
    // Item 10 toggles snap-to-grid in the editor and shows it as checked. View item 0 does the
    // same for borders.
    m_c->editsub.at(10)->trigger();
    QVERIFY(m_editor->SnapToGrid());
    QVERIFY(m_c->editsub.at(10)->isChecked());
    m_c->ViewSub.at(0)->trigger();
    QVERIFY(m_editor->ShowBorders());
    QVERIFY(m_c->ViewSub.at(0)->isChecked());

    // On the source tab, Edit items do nothing, Replace opens the search window.
    m_w->tabHtml->setCurrentIndex(1);
    // On the source tab the formatting toolbar is off. Edit item 3 sends nothing, and item 11
    // opens the search window.
    QVERIFY(!m_c->Toolbar1->isEnabled());
    m_editor->commands.clear();
    m_c->editsub.at(3)->trigger();
    QVERIFY(m_editor->commands.isEmpty());
    m_c->editsub.at(11)->trigger();
    QVERIFY(m_c->searchWindow() && m_c->searchWindow()->isVisible());
    // On a settings tab, Replace tells the user.
    m_w->tabHtml->setCurrentIndex(2);
    // On a settings tab, Replace shows message 2.
    m_c->editsub.at(11)->trigger();
    QVERIFY(m_prompter->shown(2));
    m_w->tabHtml->setCurrentIndex(0);
    // Back on the editor tab, the toolbar is usable again.
    QVERIFY(m_c->Toolbar1->isEnabled());
}

void TestEditorCommands::commandsActOnlyOnTheEditorTab()
{
    openWindow();
    m_w->tabHtml->setCurrentIndex(1);
    m_editor->commands.clear();
    // Items from the insert, table, 2D and format menus each show message 2 on the source tab.
    // Boxes are cleared first, so each trigger must raise its own message.
    for (QAction *a : {m_c->InsertSub1.at(0), m_c->TableSub.at(2), m_c->D2DSub.at(1), m_c->FormatSub.at(0)}) {
        m_prompter->boxes.clear();
        a->trigger();
        QVERIFY(m_prompter->shown(2));
    }
    QVERIFY(m_editor->commands.isEmpty());
}

void TestEditorCommands::cancelledColourChangesNothing()
{
    openWindow();
    // A nullopt colour stands for a cancelled colour dialog: no colour command is sent.
    m_prompter->colours.enqueue(std::nullopt);
    m_c->toolbarButton(QStringLiteral("Color"))->trigger();
    QVERIFY(!m_editor->wasRun(DECMD_SETFORECOLOR));
    m_prompter->colours.enqueue(QColor(0, 0, 255));
    m_c->toolbarButton(QStringLiteral("Color"))->trigger();
    // A chosen colour is sent as "#" plus uppercase hex, e.g. blue gives "#0000FF".
    QCOMPARE(m_editor->commands.last().command, int(DECMD_SETFORECOLOR));
    QCOMPARE(m_editor->commands.last().argument.toString(), QStringLiteral("#0000FF"));
}

void TestEditorCommands::contextMenuThroughTheEditor()
{
    openWindow();
    // The context menu is built from the editor's statuses. With insert-row enabled it has 15
    // captions, and entry 0 reports state 2 while make-absolute is disabled.
    m_editor->statuses.insert(DECMD_MAKE_ABSOLUTE, DECMDF_DISABLED);
    m_editor->statuses.insert(DECMD_INSERTROW, DECMDF_ENABLED);
    m_editor->statuses.insert(DECMD_CUT, DECMDF_DISABLED);
    m_editor->requestContextMenu();
    QCOMPARE(m_editor->contextCaptions.size(), 15);
    QCOMPARE(m_editor->contextStates.at(0), 2);
    // Entry 8 runs insert-row here.
    m_editor->chooseContextEntry(8);
    QCOMPARE(m_editor->commands.last().command, int(DECMD_INSERTROW));
    m_editor->statuses.insert(DECMD_INSERTROW, DECMDF_DISABLED);
    m_editor->requestContextMenu();
    // With insert-row disabled the menu shrinks to 7 captions, so entry 8 no longer exists and
    // choosing it sends nothing.
    QCOMPARE(m_editor->contextCaptions.size(), 7);
    m_editor->commands.clear();
    m_editor->chooseContextEntry(8);
    QVERIFY(m_editor->commands.isEmpty());
}

void TestEditorCommands::marquee()
{
    openWindow();
    // The selection's HTML is escaped and wrapped: "<b>x</b>" becomes
    // "<marquee>&lt;b&gt;x&lt;/b&gt;</marquee>".
    m_editor->selectionTextValue = QStringLiteral("<b>x</b>");
    m_c->InsertSub1.at(4)->trigger();
    QCOMPARE(m_editor->pasted.last(), QStringLiteral("<marquee>&lt;b&gt;x&lt;/b&gt;</marquee>"));
    QVERIFY(m_w->SeiteGeaendert);
    m_editor->selectionTextValue.clear();
    // With nothing selected, the item shows message 3 and pastes nothing.
    const int pastes = m_editor->pasted.size();
    m_c->InsertSub1.at(4)->trigger();
    QVERIFY(m_prompter->shown(3));
    QCOMPARE(m_editor->pasted.size(), pastes);
}

void TestEditorCommands::searchAndReplaceWindow()
{
    openWindow();
    m_w->tabHtml->setCurrentIndex(1);
    // The search works on the source box of tab 1. The page is marked unchanged, so the replace
    // below is what marks it.
    m_w->tbhtml->setPlainText(QStringLiteral("abc ABC abc"));
    m_w->SeiteGeaendert = false;
    m_c->editsub.at(11)->trigger();
    FormSuchenErsetzen *f = m_c->searchWindow();
    QVERIFY(f);
    f->tbsuchen->setText(QStringLiteral("abc"));
    f->tbersetzen->setText(QStringLiteral("x"));
    auto selection = [this] {
        const QTextCursor c = m_w->tbhtml->textCursor();
        return QPair<int, int>(c.selectionStart(), c.selectionEnd());
    };
    // The cursor starts at 0. In "abc ABC abc" the first find selects 0–3 and the second 4–7, so
    // the search ignores case.
    QTextCursor top = m_w->tbhtml->textCursor();
    top.setPosition(0);
    m_w->tbhtml->setTextCursor(top);
    f->cbsuchen->click();
    QCOMPARE(selection(), (QPair<int, int>(0, 3)));
    f->cbsuchen->click();
    QCOMPARE(selection(), (QPair<int, int>(4, 7)));
    // Replace, then the next occurrence is selected; the page counts as changed.
    f->cbersetzen->click();
    QCOMPARE(m_w->tbhtml->toPlainText(), QStringLiteral("abc x abc"));
    QCOMPARE(selection(), (QPair<int, int>(6, 9)));
    QVERIFY(m_w->SeiteGeaendert);
    // Not found: message 27, the selection stays.
    f->tbsuchen->setText(QStringLiteral("zzz"));
    f->cbsuchen->click();
    QVERIFY(m_prompter->shown(27));
    QCOMPARE(selection(), (QPair<int, int>(6, 9)));
    // An empty search text replaces nothing.
    f->tbsuchen->clear();
    // With an empty search text, Replace changes nothing.
    f->cbersetzen->click();
    QCOMPARE(m_w->tbhtml->toPlainText(), QStringLiteral("abc x abc"));
    // On another tab Replace leaves the source box alone.
    f->tbsuchen->setText(QStringLiteral("abc"));
    // On tab 2, Replace leaves the source box alone, even with "abc" selected at 0–3.
    m_w->tabHtml->setCurrentIndex(2);
    QTextCursor c = m_w->tbhtml->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    m_w->tbhtml->setTextCursor(c);
    f->cbersetzen->click();
    QCOMPARE(m_w->tbhtml->toPlainText(), QStringLiteral("abc x abc"));
    // Closing hides; the texts stay.
    f->cbschliessen->click();
    // Closing only hides the window; its texts stay for the next opening.
    QVERIFY(!f->isVisible());
    QCOMPARE(f->tbersetzen->text(), QStringLiteral("x"));
}

void TestEditorCommands::insertTableDialog()
{
    openWindow();
    // Set from inside the dialog, after the OK that must not close it.
    bool stayedOpen = false;
    QVERIFY(withDialog<InsertTableDlg>([this] { m_c->TableSub.at(0)->trigger(); },
                                       [&](InsertTableDlg *d) {
                                           // Zero rows gives message 43 and no columns message 44.
                                           // An unbalanced quote in the attributes gives 331 and
                                           // keeps the dialog open. Only the final OK inserts the
                                           // table.
                                           d->Rows->setText(QStringLiteral("0"));
                                           d->OkCmd->click();
                                           QVERIFY(m_prompter->shown(43));
                                           d->Rows->setText(QStringLiteral("3"));
                                           d->Cols->clear();
                                           d->OkCmd->click();
                                           QVERIFY(m_prompter->shown(44));
                                           d->Cols->setText(QStringLiteral("4"));
                                           d->TableAttrs->setText(QStringLiteral("border=\"1"));
                                           d->OkCmd->click();
                                           QVERIFY(m_prompter->shown(331));
                                           stayedOpen = d->isVisible();
                                           d->TableAttrs->clear();
                                           d->TableCaption->setText(QStringLiteral("Preise"));
                                           d->OkCmd->click();
                                       }));
    QVERIFY(stayedOpen);
    // All the refused OKs send nothing; only one insert command reaches the editor.
    QCOMPARE(m_editor->commands.size(), 1);
    QCOMPARE(m_editor->commands.at(0).command, int(DECMD_INSERTTABLE));
    const InsertTableParam p = m_editor->commands.at(0).argument.value<InsertTableParam>();
    QCOMPARE(p.NumRows, 3);
    QCOMPARE(p.NumCols, 4);
    QCOMPARE(p.TableAttrs, InsertTableParam().TableAttrs); // emptied: the default stays
    QCOMPARE(p.Caption, QStringLiteral("Preise"));
}

void TestEditorCommands::insertTableNamesTheLimits_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("cols");
    QTest::addColumn<int>("msgNo");
    QTest::addColumn<QString>("limits");
    for (const char *language : {"GER", "ENG"}) {
        const QString lang = QString::fromLatin1(language);
        // The expected limit text is "1 bis N" or "1 to N", filled with the row or column maximum.
        const QString range = lang == QLatin1String("GER") ? QStringLiteral("1 bis %1") : QStringLiteral("1 to %1");
        // Too many rows and no rows both give message 43; too many columns gives 44.
        QTest::addRow("%s: 100000 rows", language) << lang << QStringLiteral("100000") << QStringLiteral("3") << 43
                                                   << range.arg(kMaxTableRows);
        QTest::addRow("%s: no rows", language) << lang << QStringLiteral("0") << QStringLiteral("3") << 43
                                               << range.arg(kMaxTableRows);
        QTest::addRow("%s: 101 columns", language) << lang << QStringLiteral("3") << QStringLiteral("101") << 44
                                                   << range.arg(kMaxTableColumns);
    }
}

void TestEditorCommands::insertTableNamesTheLimits()
{
    QFETCH(QString, language);
    QFETCH(QString, rows);
    QFETCH(QString, cols);
    QFETCH(int, msgNo);
    QFETCH(QString, limits);
    openWindow();
    // Only the current language is changed here; it is enough for the message texts.
    AktSprache = language;
    QVERIFY(withDialog<InsertTableDlg>([this] { m_c->TableSub.at(0)->trigger(); },
                                       [&](InsertTableDlg *d) {
                                           d->Rows->setText(rows);
                                           d->Cols->setText(cols);
                                           d->OkCmd->click();
                                       }));
    // Exactly one message, with the expected number, and no insert.
    QCOMPARE(m_prompter->messageNumbers(), QList<int>{msgNo});
    // The message says what is allowed, not only that the number is wrong.
    QVERIFY2(m_prompter->boxes.last().text.contains(limits), qPrintable(m_prompter->boxes.last().text));
    QVERIFY(m_editor->commands.isEmpty());
}

void TestEditorCommands::insertHtmlDialog()
{
    openWindow();
    QVERIFY(withDialog<InsertHTMLDlg>([this] { m_c->InsertSub1.at(3)->trigger(); },
                                      [](InsertHTMLDlg *d) {
                                          d->HTMLText->setText(QStringLiteral("<i>roh</i>"));
                                          d->CmdOK->click();
                                      }));
    // Inserted HTML is pasted as typed, unlike the marquee's escaped selection.
    QCOMPARE(m_editor->pasted.last(), QStringLiteral("<i>roh</i>"));
}

void TestEditorCommands::tablePropertiesDialog()
{
    openWindow();
    // A table with border 1, a tbody with five rows, and a cell in row 2 holding valign "top". The
    // caret is placed in that cell.
    const HtmlElement table = m_editor->addElement(QStringLiteral("table"), {{"border", "1"}});
    const HtmlElement body = m_editor->addElement(QStringLiteral("tbody"), {}, table);
    QList<HtmlElement> rows;
    for (int i = 0; i < 5; ++i)
        rows << m_editor->addElement(QStringLiteral("tr"), {}, body);
    const HtmlElement cell = m_editor->addElement(QStringLiteral("td"), {{"valign", "top"}}, rows.at(2));
    m_editor->setCaretElement(cell);
    m_w->SeiteGeaendert = false;
    QVERIFY(withDialog<FrmTabelleneigenschaften>([this] { m_c->mnuTableProperties->trigger(); },
                                                 [&](FrmTabelleneigenschaften *d) {
                                                     // The cell's valign is not its align.
                                                     QCOMPARE(d->tb_td_align->currentText(), QString());
                                                     QCOMPARE(d->tb_table_border->text(), QStringLiteral("1"));
                                                     QVERIFY(d->Frame2->isEnabled());
                                                     // A cancelled colour choice keeps the typed
                                                     // "AAAAAA". A chosen blue fills the second row
                                                     // colour as "0000FF", without "#".
                                                     m_prompter->colours.enqueue(std::nullopt);
                                                     d->tb_tr_bgcolor->setText(QStringLiteral("AAAAAA"));
                                                     d->cbfarbe.at(1)->click(); // cancelled: kept
                                                     QCOMPARE(d->tb_tr_bgcolor->text(), QStringLiteral("AAAAAA"));
                                                     m_prompter->colours.enqueue(QColor(0, 0, 255));
                                                     d->cbfarbe.at(2)->click();
                                                     QCOMPARE(d->tb_tr_bgcolor2->text(), QStringLiteral("0000FF"));
                                                     d->cb_tr_Farbwechsel->click();
                                                     // Clearing the border field removes the table's
                                                     // border attribute.
                                                     d->tb_table_border->clear();
                                                     d->cbok->click();
                                                 }));
    // With alternation on, colours run from the caret's row to the last: row 2 gets AAAAAA, row 3
    // 0000FF, row 4 AAAAAA. Rows 0 and 1 get none.
    const QStringList want{"", "", "AAAAAA", "0000FF", "AAAAAA"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows.at(i).getAttribute(QStringLiteral("bgColor")).toString(), want.at(i));
    QVERIFY(!table.hasAttribute(QStringLiteral("border")));
    // The cell's valign survives, since it is not read as its align.
    QCOMPARE(cell.getAttribute(QStringLiteral("valign")).toString(), QStringLiteral("top"));
    QVERIFY(m_w->SeiteGeaendert);

    // A second opening in a cell of a table without a row: that frame is off.
    const HtmlElement other = m_editor->addElement(QStringLiteral("table"));
    // A cell placed directly in a table, with no row: the row frame is disabled and shows no
    // colour. OK there leaves the first table's row 2 as it was.
    const HtmlElement loose = m_editor->addElement(QStringLiteral("td"), {}, other);
    m_editor->setCaretElement(loose);
    QVERIFY(withDialog<FrmTabelleneigenschaften>([this] { m_c->mnuTableProperties->trigger(); },
                                                 [&](FrmTabelleneigenschaften *d) {
                                                     QVERIFY(!d->Frame2->isEnabled());
                                                     QVERIFY(d->Frame3->isEnabled());
                                                     QCOMPARE(d->tb_tr_bgcolor->text(), QString());
                                                     d->cbok->click();
                                                 }));
    QCOMPARE(rows.at(2).getAttribute(QStringLiteral("bgColor")).toString(), QStringLiteral("AAAAAA"));
}

void TestEditorCommands::tablePropertiesOutsideTable()
{
    openWindow();
    // With the caret in a paragraph, the dialog never opens; a box asks the user to put the cursor
    // in the table.
    m_editor->setCaretElement(m_editor->addElement(QStringLiteral("p")));
    const bool opened = withDialog<FrmTabelleneigenschaften>([this] { m_c->mnuTableProperties->trigger(); },
                                                             [](FrmTabelleneigenschaften *) {});
    QVERIFY(!opened);
    QCOMPARE(m_prompter->boxes.last().text, QStringLiteral("Bitte stellen Sie den Cursor in die Tabelle."));
}

void TestEditorCommands::removeShadowPointsAtOriginal()
{
    openWindow();
    // Both the original and its shadowed copy exist, and the image points at the copy.
    const QString dir = m_env->file(QStringLiteral("x_shd"));
    QVERIFY(QDir().mkpath(dir));
    for (const QString &name : {QStringLiteral("/pic.jpg"), QStringLiteral("/pic_shd.jpg")}) {
        QFile f(dir + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const HtmlElement img = m_editor->addElement(QStringLiteral("img"), {{"src", "file://" + dir + "/pic_shd.jpg"}});
    m_editor->setSelectedElement(img);
    // These statuses give the context menu the layout in which entry 12 is "Schatten entfernen".
    m_editor->statuses.insert(DECMD_MAKE_ABSOLUTE, DECMDF_ENABLED);
    m_editor->statuses.insert(DECMD_IMAGE, DECMDF_ENABLED);
    m_editor->statuses.insert(DECMD_INSERTROW, DECMDF_DISABLED);
    m_editor->requestContextMenu();
    QCOMPARE(m_editor->contextCaptions.at(12), QStringLiteral("Schatten entfernen"));
    // Removing the shadow points the image back at "pic.jpg" beside it.
    m_editor->chooseContextEntry(12);
    QCOMPARE(img.getAttribute(QStringLiteral("src")).toString(), QStringLiteral("file://") + dir + QStringLiteral("/pic.jpg"));
    // Without the original: the two-line message, the picture unchanged.
    img.setAttribute(QStringLiteral("src"), QStringLiteral("file://") + dir + QStringLiteral("/pic_shd.jpg"));
    // Without the original, a message starting with the two-line text appears, and the image keeps
    // its shadowed source.
    QFile::remove(dir + QStringLiteral("/pic.jpg"));
    m_editor->chooseContextEntry(12);
    QVERIFY(m_prompter->boxes.last().text.startsWith(QStringLiteral("Die Originaldatei wurde nicht gefunden!\n")));
    QVERIFY(img.getAttribute(QStringLiteral("src")).toString().endsWith(QStringLiteral("/pic_shd.jpg")));
}

void TestEditorCommands::addShadowToRealJpeg()
{
    openWindow();
    const QString dir = m_env->file(QStringLiteral("x_shd"));
    QVERIFY(QDir().mkpath(dir));
    // A real 40 × 30 JPEG, so the shadow maker can read it.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir + QStringLiteral("/pic.jpg"), "JPEG"));
    const QString original = QStringLiteral("file://") + dir + QStringLiteral("/pic.jpg");
    const HtmlElement img = m_editor->addElement(QStringLiteral("img"), {{"src", original}});
    m_editor->statuses.insert(DECMD_MAKE_ABSOLUTE, DECMDF_ENABLED);
    m_editor->statuses.insert(DECMD_IMAGE, DECMDF_ENABLED);
    m_editor->statuses.insert(DECMD_INSERTROW, DECMDF_DISABLED);
    m_editor->requestContextMenu();
    // Nothing selected as a picture: nothing happens.
    m_editor->chooseContextEntry(11);
    QCOMPARE(img.getAttribute(QStringLiteral("src")).toString(), original);
    m_editor->setSelectedElement(img);
    m_w->SeiteGeaendert = false;
    m_editor->chooseContextEntry(11);
    const QString shadowed = img.getAttribute(QStringLiteral("src")).toString();
    QCOMPARE(shadowed, QStringLiteral("file://") + dir + QStringLiteral("/pic_shd.jpg"));
    // The shadowed copy grows by 13 pixels each way: 40 × 30 becomes 53 × 43.
    QCOMPARE(QImage(dir + QStringLiteral("/pic_shd.jpg")).size(), QSize(40 + 13, 30 + 13));
    QVERIFY(m_w->SeiteGeaendert);
    // Removing finds the original beside it, although the folder's name holds "_shd".
    m_editor->chooseContextEntry(12);
    // Removing strips "_shd" from the file name only, so the folder named "x_shd" does not break
    // the way back.
    QCOMPARE(img.getAttribute(QStringLiteral("src")).toString(), original);
    // A picture the shadow maker cannot read is reported and left as it is.
    QFile broken(dir + QStringLiteral("/kaputt.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    img.setAttribute(QStringLiteral("src"), QStringLiteral("file://") + dir + QStringLiteral("/kaputt.jpg"));
    m_prompter->boxes.clear();
    m_editor->chooseContextEntry(11);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY(img.getAttribute(QStringLiteral("src")).toString().endsWith(QStringLiteral("/kaputt.jpg")));
}

void TestEditorCommands::htmlFileNewAsksAboutThePage()
{
    openWindow();
    HtmlFileCommands *f = m_w->htmlFileCommands();
    // A changed page makes New ask with message 10. Cancel keeps the editor's document and shows
    // no file.
    m_w->SeiteGeaendert = true;
    m_prompter->answers.enqueue(MsgBox::Cancel);
    const int before = m_editor->newDocumentCount;
    f->FileNew_Click();
    QVERIFY(m_prompter->shown(10));
    QCOMPARE(m_editor->newDocumentCount, before);
    QVERIFY(!f->fileShown());
    // Yes: the page is saved, then the editor holds a new file.
    m_editor->setBodyInnerHTML(QStringLiteral("<p>Gespeichert</p>"));
    m_prompter->answers.enqueue(MsgBox::Yes);
    f->FileNew_Click();
    // Yes stores the page's body first; the editor then holds a new file, and the title carries no
    // path.
    QVERIFY(pageHtml(QStringLiteral("00")).contains(QStringLiteral("Gespeichert")));
    QVERIFY(f->fileShown());
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Paginedit"));
}

void TestEditorCommands::htmlFileIsNeverStoredAsPage()
{
    openWindow();
    HtmlFileCommands *f = m_w->htmlFileCommands();
    const QString path = m_env->file(QStringLiteral("frei.htm"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body><p>Freie Datei</p></body></html>");
    }
    // The prompter's queued name stands in for the file dialog's choice. The title then ends in "
    // - " and the path.
    m_prompter->files.enqueue(path);
    f->FileOpen_Click();
    QVERIFY(f->fileShown());
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Paginedit - ") + path);
    // Typing into the file is no change of the page; saving the page stores no file.
    m_editor->pressKey();
    // Typing into a shown file marks the editor dirty, but not the page.
    m_editor->setDirty(true);
    QVERIFY(!m_w->SeiteGeaendert);
    const QString stored = pageHtml(QStringLiteral("00"));
    m_prompter->answers.enqueue(MsgBox::Cancel);
    // With a file shown, saving the page asks message 10. Cancel returns false and keeps the file.
    QVERIFY(!m_w->SavePage(m_w->AktSeitenKey));
    QVERIFY(m_prompter->shown(10));
    QVERIFY(f->fileShown());
    // Choosing a page asks about the file; No drops it and the page comes back.
    m_prompter->answers.enqueue(MsgBox::No);
    QTreeWidgetItem *node = m_w->pageTree()->ensureNode(QStringLiteral("@01"));
    QTest::mouseClick(m_w->TreeView1->viewport(), Qt::LeftButton, {}, m_w->TreeView1->visualItemRect(node).center());
    QVERIFY(!f->fileShown());
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Text 01")));
    // Neither page picked up the file's text.
    QCOMPARE(pageHtml(QStringLiteral("00")), stored);
    QVERIFY(!pageHtml(QStringLiteral("01")).contains(QStringLiteral("Freie Datei")));
}

void TestEditorCommands::failedOpenLeavesEditor()
{
    openWindow();
    HtmlFileCommands *f = m_w->htmlFileCommands();
    const QString before = m_editor->bodyInnerHTML();
    // A failed load shows message 332 with the editor's own error text. The editor's content and
    // the page stay.
    m_editor->loadSucceeds = false;
    m_prompter->files.enqueue(m_env->file(QStringLiteral("fehlt.htm")));
    f->FileOpen_Click();
    QVERIFY(m_prompter->shown(332));
    QVERIFY(m_prompter->boxes.last().text.contains(m_editor->fileErrorText));
    QCOMPARE(m_editor->bodyInnerHTML(), before);
    QVERIFY(!f->fileShown());
}

void TestEditorCommands::translatedInBothLanguages()
{
    openWindow();
    // Bold is disabled before switching, so the loop can check that translating keeps the editor's
    // states.
    m_editor->statuses.insert(DECMD_BOLD, DECMDF_DISABLED);
    m_editor->changeDisplay();
    for (const QString &language : {QStringLiteral("ENG"), QStringLiteral("GER")}) {
        m_prompter->boxes.clear();
        // Boxes are cleared before each switch, so the checks below see only that switch's
        // messages.
        switchLanguage(language);
        // Every row found its control.
        for (const MessageBoxRequest &box : std::as_const(m_prompter->boxes))
            QVERIFY2(!box.text.contains(QStringLiteral("Spracheinstellungen")), qPrintable(box.text));
        const bool english = language == QLatin1String("ENG");
        QCOMPARE(m_c->editsub.at(0)->text(), english ? QStringLiteral("&Undo") : QStringLiteral("&Rückgängig"));
        QCOMPARE(m_c->toolbarButton(QStringLiteral("Bold"))->toolTip(), english ? QStringLiteral("Bold") : QStringLiteral("Fett"));
        QCOMPARE(m_w->thumbnailCommands()->vok_thumbs->toolTip(),
                 english ? QStringLiteral("Thumbnails of the sub-pages") : QStringLiteral("Vorschaubilder der Unterseiten"));
        // The translation's states are the editor's again; hidden items stay hidden.
        QVERIFY(!m_c->toolbarButton(QStringLiteral("Bold"))->isEnabled());
        QVERIFY(!m_c->InsertSub1.at(2)->isVisible());
        QVERIFY(!m_w->htmlFileCommands()->FileNew->isVisible());
        QVERIFY(!m_c->FormatSub.at(5)->isVisible());
        // Dialogs built after a switch take their texts from the new language.
        InsertTableDlg table(m_editor, m_w.get());
        QCOMPARE(table.windowTitle(), english ? QStringLiteral("Insert Table") : QStringLiteral("Tabelle einfügen"));
        InsertHTMLDlg html(m_editor, m_w.get());
        QCOMPARE(html.Label1->text(), english ? QStringLiteral("HTML source:") : QStringLiteral("HTML-Quelltext:"));
        FormSuchenErsetzen search(*m_w);
        QCOMPARE(search.cbsuchen->text(), english ? QStringLiteral("&Find") : QStringLiteral("&Suchen"));
        // A switch must raise no box at all.
        QVERIFY(m_prompter->boxes.isEmpty());
    }
}

void TestEditorCommands::justifyButtonsShowPictures_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("left") << QStringLiteral("LeftJustify");
    QTest::newRow("center") << QStringLiteral("Center");
    QTest::newRow("right") << QStringLiteral("RightJustify");
}

// The justify buttons show a picture, in both languages: their glyphs are in hardly any font
// and came out as empty boxes.
void TestEditorCommands::justifyButtonsShowPictures()
{
    QFETCH(QString, key);
    openWindow();
    for (const QString &language : {QStringLiteral("ENG"), QStringLiteral("GER")}) {
        switchLanguage(language);
        QAction *button = m_c->toolbarButton(key);
        QVERIFY(button);
        // The icon is rendered at 16 × 16. More than 10 pixels with alpha above 128 count as a
        // drawn picture.
        const QImage picture = button->icon().pixmap(16, 16).toImage();
        QVERIFY2(!picture.isNull(), qPrintable(language));
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 128;
        QVERIFY2(drawn > 10, qPrintable(language));
    }
}

void TestEditorCommands::formattingToolbarFitsTheWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    // Three widths in two languages give six rows.
    for (const int width : {1024, 1200, 1600}) {
        QTest::addRow("%d px, GER", width) << width << QStringLiteral("GER");
        QTest::addRow("%d px, ENG", width) << width << QStringLiteral("ENG");
    }
}

// From 1024 pixels on, every control of the formatting toolbar is shown on the toolbar itself,
// none of them hidden behind the toolbar's overflow button.
void TestEditorCommands::formattingToolbarFitsTheWindow()
{
    QFETCH(int, width);
    QFETCH(QString, language);
    openWindow();
    switchLanguage(language);
    m_w->resize(width, 700);
    // The window system may apply the new size later, so the width is polled. processEvents then
    // lets the toolbar lay itself out again.
    QTRY_COMPARE(m_w->width(), width);
    QApplication::processEvents();
    const QRect bar = m_c->Toolbar1->rect();
    // Every non-separator action needs a visible widget lying wholly inside the toolbar's rect.
    for (QAction *a : m_c->Toolbar1->actions()) {
        if (a->isSeparator())
            continue;
        QWidget *shown = m_c->Toolbar1->widgetForAction(a);
        QVERIFY2(shown && shown->isVisible(), qPrintable(a->objectName()));
        QVERIFY2(bar.contains(shown->geometry()), qPrintable(a->objectName()));
    }
    // QToolBar's overflow button, found by its object name, must be absent or hidden.
    auto *overflow = m_c->Toolbar1->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!overflow || !overflow->isVisible());
}

void TestEditorCommands::accessKeysAreUnique_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("GER") << QStringLiteral("GER");
    QTest::newRow("ENG") << QStringLiteral("ENG");
}

// In the menu bar and in every menu, no two items that can be reached share an access key:
// with the window's texts from the language database, Alt and a letter always reach one item.
void TestEditorCommands::accessKeysAreUnique()
{
    QFETCH(QString, language);
    openWindow();
    switchLanguage(language);
    QStringList clashes;
    // For one menu, each visible item's mnemonic, Alt plus the letter after "&", is checked
    // against those seen before. Separators, hidden items and items without "&" are skipped. A
    // clash records the menu and both texts.
    auto check = [&clashes](const QString &where, const QList<QAction *> &items) {
        QHash<QKeySequence, QString> seen;
        for (QAction *a : items) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            if (key.isEmpty())
                continue;
            if (seen.contains(key))
                clashes << where + QStringLiteral(": ") + seen.value(key) + QStringLiteral(" / ") + a->text();
            else
                seen.insert(key, a->text());
        }
    };
    check(QStringLiteral("menu bar"), m_w->menuBar()->actions());
    const QList<QMenu *> menus = m_w->findChildren<QMenu *>();
    // At least ten menus must exist, so a missing menu tree cannot pass with nothing checked.
    QVERIFY(menus.size() >= 10);
    for (QMenu *menu : menus)
        check(menu->title(), menu->actions());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestEditorCommands)
#include "tst_editorcommands.moc"
