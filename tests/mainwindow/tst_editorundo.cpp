// Undo and Redo after every command of the editor's menus, toolbars, context menu and
// dialogs, with the real editing control in the main window: Undo gives back exactly the
// page before the command, with the text typed before it, Redo the page after it, and
// every page a command leaves reads back as it is.

#include "mainform.h"

#include "editorcommands.h"
#include "editorcommandtables.h"
#include "editorselection.h"
#include "frmtabelleneigenschaften.h"
#include "inserthtmldlg.h"
#include "inserttabledlg.h"
#include "mainformfixture.h"
#include "thumbeditor.h"
#include "webeditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>
#include <QtTest>

#include <functional>

namespace {

// A two-by-two table whose cells carry the ids a, b, c and d, so the selection specs "in:a" and
// "cells:a,b" can point at single cells. The table rows of the data table and the Ctrl+Z test use
// it.
const QString kTable = QStringLiteral("<table border=\"1\"><tbody><tr><td id=\"a\">A</td><td id=\"b\">B</td></tr>"
                                      "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>");

// Answers the next modal dialog of type D, opened by act, with handle; a dialog still
// open afterwards is closed.
template <class D>
bool answerDialog(QObject *context, const std::function<void()> &act, const std::function<void(D *)> &handle)
{
    // Tells the caller whether a dialog of type D was found at all, so each caller can QVERIFY
    // that the command really opened it.
    bool seen = false;
    // act() usually blocks inside the dialog's own event loop, so the dialog can only be answered
    // from a timer that fires inside that nested loop. The timer is checked every 10 ms.
    QTimer poll;
    poll.setInterval(10);
    // The locals are captured by reference. This works because the timer lives on this function's
    // stack and is destroyed, and so disconnected, when answerDialog returns.
    QObject::connect(&poll, &QTimer::timeout, context, [&] {
        // The cast gives null when there is no modal widget or when it is of another type, so
        // polling goes on until the right dialog appears.
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        // Setting seen and stopping the timer make sure that handle runs for one dialog only, even
        // if another modal widget of type D follows.
        seen = true;
        poll.stop();
        handle(dialog);
        // Some handlers leave the dialog open, for example by never pressing a button that closes
        // it. Rejecting it ends its event loop so that act() can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    // When act() opens no dialog, it returns without the timer having fired, and false is
    // returned.
    act();
    return seen;
}

} // namespace

// QtTest runs every private slot as a test, with init() before and cleanup() after each one. Every
// test therefore gets a fresh main window on a new one-page project.
class TestEditorUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void undoAndRedoEveryCommand_data();
    void undoAndRedoEveryCommand();
    void typingIsUndoneRunByRun();
    void keysUndoACommandBeforeAnyTyping();
    void formatMenuListsStandOutsideParagraphs_data();
    void formatMenuListsStandOutsideParagraphs();
    void longTablesKeepTheirRowsThroughUndo_data();
    void longTablesKeepTheirRowsThroughUndo();

private:
    QString body() const { return m_editor->bodyInnerHTML(); }
    void type(const QString &text);
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void fire(QAction *action);
    void run(const QString &action);
    void tableProperties(const std::function<void(FrmTabelleneigenschaften *)> &fill);
    void undo(const QString &how);
    void redo(const QString &how);
    bool editItemEnabled(int index);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    WebEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
    EditorCommands *m_c = nullptr;
};

// Builds the window around a real WebEditor. The page must be loaded and the commands' EditorReady
// must turn true before any test touches the editor.
void TestEditorUndo::init()
{
    startMainformTest(m_env, m_prompter);
    // A failing QVERIFY inside startMainformTest only leaves that helper. This check stops init
    // from going on with a half-built environment.
    if (QTest::currentTestFailed())
        return;
    // makeProject creates the project file p.db with one page, and the test requires its result to
    // be non-empty.
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}}).isEmpty());
    m_editor = new WebEditor;
    m_w = std::make_unique<Mainform>(m_editor, m_editor->widget());
    m_c = m_w->editorCommands();
    m_w->resize(1000, 700);
    m_w->show();
    // The editor must report ready before settings are loaded and the structure and page are
    // shown; otherwise those calls would reach an engine without a page.
    QVERIFY(m_editor->waitUntilReady());
    QVERIFY(m_w->einstellungenladen(nullptr));
    m_w->ZeigeStruktur();
    m_w->loadCurrentPage();
    // Loading the page is asynchronous, so readiness is polled rather than checked once.
    QTRY_VERIFY(m_c->EditorReady);
}

void TestEditorUndo::cleanup()
{
    // On failure the page body is printed so the log shows the state the comparisons saw.
    if (QTest::currentTestFailed() && m_editor)
        qDebug().noquote() << "body now:" << body();
    // The window is destroyed before the project database is closed, and the prompter and
    // environment only after that, in the reverse order of init.
    m_w.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
}

// Types at the caret, as the user does.
void TestEditorUndo::type(const QString &text)
{
    // Key events go to QApplication::focusWidget(), so focus must first be inside the web view's
    // widget tree or the keys would land elsewhere.
    m_editor->setEditorFocus();
    QTRY_VERIFY(QApplication::focusWidget() && m_editor->view()->isAncestorOf(QApplication::focusWidget()));
    const int before = body().size();
    QTest::keyClicks(QApplication::focusWidget(), text);
    // Typed characters reach the page asynchronously. Polling until the body has grown by at least
    // the text's length waits for them, and it only compares sizes, so added markup counts too.
    QTRY_VERIFY(body().size() >= before + text.size());
}

void TestEditorUndo::keys(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_editor->setEditorFocus();
    QTRY_VERIFY(QApplication::focusWidget() && m_editor->view()->isAncestorOf(QApplication::focusWidget()));
    // No waiting for an effect here; callers poll the body themselves with QTRY.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Triggers an item once the editor's statuses have enabled it.
void TestEditorUndo::fire(QAction *action)
{
    QVERIFY(action);
    // The editor updates item states asynchronously after the selection changes, so isEnabled is
    // polled. The object name is printed if it never turns true.
    QTRY_VERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    action->trigger();
}

bool TestEditorUndo::editItemEnabled(int index)
{
    // Edit_Click is called first, as opening the menu does, so the state is read as the user would
    // see it. Index 0 is used as Undo and index 1 as Redo throughout.
    m_c->Edit_Click(); // the Edit menu opens
    return m_c->editsub.at(index)->isEnabled();
}

// Runs one command the way the user reaches it: "toolbar:KEY", "format:NAME", "table:INDEX",
// "edit:INDEX", "insert:INDEX", "2d:INDEX", "font:INDEX", "size:INDEX", "context:CAPTION",
// "type:TEXT", "vok_eins", "dialog:table", "dialog:html", "dialog:properties",
// "dialog:colours".
void TestEditorUndo::run(const QString &action)
{
    // kind is the text before the first colon and what is everything after it, colons included.
    // For "context:Zeile einfügen", what is "Zeile einfügen". For "thumbs" or "vok_eins", kind is
    // the whole string. For "dialog:table", kind is "dialog", which no kind branch matches, so
    // those specs fall through to the full-string comparisons below.
    const QString kind = action.section(QLatin1Char(':'), 0, 0);
    const QString what = action.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("toolbar")) {
        // The Color button asks the prompter for a colour, so blue is queued before firing; the
        // "Color" row expects #0000ff.
        if (what == QLatin1String("Color"))
            m_prompter->colours.enqueue(QColor(0, 0, 255));
        fire(m_c->toolbarButton(what));
    } else if (kind == QLatin1String("format")) {
        QAction *item = nullptr;
        // The item shows the editor's block format in the interface language.
        for (QAction *a : std::as_const(m_c->FormatSub))
            if (a->text() == blockFormatCaption(what))
                item = a;
        fire(item);
    } else if (kind == QLatin1String("table")) {
        fire(m_c->TableSub.at(what.toInt()));
    } else if (kind == QLatin1String("edit")) {
        m_c->Edit_Click(); // the Edit menu opens
        fire(m_c->editsub.at(what.toInt()));
    } else if (kind == QLatin1String("insert")) {
        // Both a file and a URL are queued for every Insert item, because which prompt an item
        // asks for depends on the item. Insert Picture expects the file and Insert Hyperlink the
        // URL.
        m_prompter->files.enqueue(QStringLiteral("/tmp/bild.jpg"));
        m_prompter->inputs.enqueue(QStringLiteral("http://example.org/"));
        fire(m_c->InsertSub1.at(what.toInt()));
    } else if (kind == QLatin1String("vok_eins")) {
        m_prompter->files.enqueue(QStringLiteral("/tmp/bild.jpg"));
        fire(m_c->vok_eins);
    } else if (kind == QLatin1String("2d")) {
        fire(m_c->D2DSub.at(what.toInt()));
    } else if (kind == QLatin1String("font")) {
        QTRY_VERIFY(m_c->FontCombo->isEnabled());
        // The combo's signal is emitted directly with the index instead of clicking the popup. In
        // the data, index 1 of the font box sets "Times New Roman" and index 4 of the size box
        // sets size="5".
        emit m_c->FontCombo->activated(what.toInt());
    } else if (kind == QLatin1String("size")) {
        QTRY_VERIFY(m_c->FontSizeCombo->isEnabled());
        emit m_c->FontSizeCombo->activated(what.toInt());
    } else if (kind == QLatin1String("context")) {
        // Showing the context menu first builds its captions for the current selection, so the
        // caption's index is looked up only afterwards.
        m_c->DHTMLEdit1_ShowContextMenu();
        const int index = m_c->contextMenu().captions().indexOf(what);
        // On a miss, all offered captions are printed, joined by "|".
        QVERIFY2(index >= 0, qPrintable(m_c->contextMenu().captions().join(u'|')));
        m_c->DHTMLEdit1_ContextMenuAction(index);
    } else if (kind == QLatin1String("type")) {
        type(what);
    } else if (action == QLatin1String("thumbs")) {
        // Used by two rows: one where the page has no thumbnail table yet, and one where a div
        // with id thumbs already holds older content.
        putThumbTable(*m_editor, QStringLiteral("<table><tbody><tr><td>Vorschau</td></tr></tbody></table>"));
    } else if (action == QLatin1String("dialog:table")) {
        // TableSub item 0 opens the Insert Table dialog. It asks for 2 rows, 3 columns and the
        // caption "Preise", which the "Insert Table" row looks for.
        QVERIFY(answerDialog<InsertTableDlg>(this, [this] { fire(m_c->TableSub.at(0)); }, [](InsertTableDlg *d) {
            d->Rows->setText(QStringLiteral("2"));
            d->Cols->setText(QStringLiteral("3"));
            d->TableCaption->setText(QStringLiteral("Preise"));
            d->OkCmd->click();
        }));
    } else if (action == QLatin1String("dialog:html")) {
        // InsertSub1 item 3 opens the HTML dialog. The raw table it inserts gives the
        // "<td>roh</td>" that the "Insert HTML" row checks.
        QVERIFY(answerDialog<InsertHTMLDlg>(this, [this] { fire(m_c->InsertSub1.at(3)); }, [](InsertHTMLDlg *d) {
            d->HTMLText->setText(QStringLiteral("<table><tr><td>roh</td></tr></table>"));
            d->CmdOK->click();
        }));
    } else if (action == QLatin1String("dialog:font")) {
        // The context menu's font dialog: what it sets is one step.
        m_c->DHTMLEdit1_ShowContextMenu();
        // The font dialog is reached through the caption "Schriftart..." of the context menu;
        // run() does the same lookup for the "context:" specs.
        const int index = m_c->contextMenu().captions().indexOf(QStringLiteral("Schriftart..."));
        QVERIFY(index >= 0);
        QVERIFY(answerDialog<QFontDialog>(this, [&] { m_c->DHTMLEdit1_ContextMenuAction(index); }, [](QFontDialog *d) {
            // Toggling bold and setting 18 points makes sure the font really changes whatever the
            // current font is. The "font dialog" row then expects size="5" in the page.
            QFont font = d->currentFont();
            font.setBold(!font.bold());
            font.setPointSize(18);
            d->setCurrentFont(font);
            d->accept();
        }));
    } else if (action == QLatin1String("dialog:properties")) {
        // Sets a red cell background, top alignment for the row, an empty border and a width of
        // 80%, then presses OK. The row checks for bgcolor="FF0000".
        tableProperties([](FrmTabelleneigenschaften *d) {
            d->tb_td_bgcolor->setText(QStringLiteral("FF0000"));
            d->tb_tr_valign->setEditText(QStringLiteral("top"));
            d->tb_table_border->clear();
            d->tb_table_width->setText(QStringLiteral("80%"));
            d->cbok->click();
        });
    } else if (action == QLatin1String("dialog:colours")) {
        // Sets two row colours and toggles the alternating-colours checkbox. It then uses the
        // close button rather than OK, so the row checks that the alternation itself left
        // bgcolor="0000FF" in the page.
        tableProperties([](FrmTabelleneigenschaften *d) {
            d->tb_tr_bgcolor->setText(QStringLiteral("AAAAAA"));
            d->tb_tr_bgcolor2->setText(QStringLiteral("0000FF"));
            d->cb_tr_Farbwechsel->click();
            d->cbschliessen->click();
        });
    } else {
        // QFAIL and QVERIFY in a helper only return from that helper, which is why callers check
        // QTest::currentTestFailed() after run().
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

void TestEditorUndo::tableProperties(const std::function<void(FrmTabelleneigenschaften *)> &fill)
{
    // The table properties item opens FrmTabelleneigenschaften. fill fills it in and has to close
    // it or leave it to answerDialog.
    QVERIFY(answerDialog<FrmTabelleneigenschaften>(this, [this] { fire(m_c->mnuTableProperties); }, fill));
}

// Undo from the Edit menu or with Ctrl+Z in the page.
void TestEditorUndo::undo(const QString &how)
{
    // Undo must be enabled before it is used, so a command that left no step fails here and not in
    // the later comparison.
    QVERIFY(editItemEnabled(0));
    if (how == QLatin1String("keys"))
        keys(Qt::Key_Z, Qt::ControlModifier);
    else
        m_c->editsub.at(0)->trigger();
}

void TestEditorUndo::redo(const QString &how)
{
    // The same check for Redo: after an Undo, the step must be there to bring back.
    QVERIFY(editItemEnabled(1));
    if (how == QLatin1String("keys"))
        keys(Qt::Key_Y, Qt::ControlModifier);
    else
        m_c->editsub.at(1)->trigger();
}

void TestEditorUndo::undoAndRedoEveryCommand_data()
{
    QTest::addColumn<QString>("html");      // the page; text is typed at the end of #t first
    QTest::addColumn<QString>("selection"); // as select() takes it
    QTest::addColumn<QString>("action");    // as run() takes it
    QTest::addColumn<QString>("shows");     // what the page holds after the command
    QTest::addColumn<QString>("how");       // Undo and Redo from the "menu" or by "keys"

    // text gives #t to type into and a second paragraph holding the words the selections aim at.
    // typed is #t after "xy" has been typed. Expectations of the form typed + list check that the
    // list follows that paragraph directly instead of sitting inside another paragraph.
    const QString text = QStringLiteral("<p id=\"t\">Tipp</p><p>eins zwei</p>");
    const QString typed = QStringLiteral("<p id=\"t\">Tippxy</p>");
    const QString table = QStringLiteral("<p id=\"t\">Tipp</p>") + kTable;
    const QString picture = QStringLiteral("<p id=\"t\">Tipp</p><p><img id=\"p\" src=\"file:///tmp/none.jpg\" "
                                           "width=\"20\" height=\"10\"></p>");
    // The last column of each row chooses whether Undo and Redo run from the Edit menu or with
    // Ctrl+Z and Ctrl+Y.
    const QString menu = QStringLiteral("menu"), keys = QStringLiteral("keys");

    // Here the command itself is typing, at another place than "xy", so the two runs of typing
    // must be separate steps.
    QTest::newRow("typing") << text << "caret:zwei" << "type:neu " << "<p>eins neu zwei</p>" << menu;
    QTest::newRow("Bold") << text << "find:zwei" << "toolbar:Bold" << "<b>zwei</b>" << menu;
    QTest::newRow("Italic") << text << "find:zwei" << "toolbar:Italic" << "<i>zwei</i>" << keys;
    QTest::newRow("Underline") << text << "find:zwei" << "toolbar:Underline" << "<u>zwei</u>" << menu;
    QTest::newRow("Color") << text << "find:zwei" << "toolbar:Color" << "<font color=\"#0000ff\">zwei</font>" << menu;
    QTest::newRow("Numbers") << text << "caret:zwei" << "toolbar:Numbers"
                             << typed + "<ol><li>eins zwei</li></ol>" << menu;
    QTest::newRow("Numbers by keys") << text << "caret:zwei" << "toolbar:Numbers"
                                     << typed + "<ol><li>eins zwei</li></ol>" << keys;
    QTest::newRow("Bullets") << text << "caret:zwei" << "toolbar:Bullets"
                             << typed + "<ul><li>eins zwei</li></ul>" << menu;
    QTest::newRow("Bullets by keys") << text << "caret:zwei" << "toolbar:Bullets"
                                     << typed + "<ul><li>eins zwei</li></ul>" << keys;
    // Only the opening "<blockquote" is checked, so any attributes the engine adds still match.
    QTest::newRow("Indent") << text << "caret:zwei" << "toolbar:Indent" << "<blockquote" << menu;
    QTest::newRow("Outdent") << "<p id=\"t\">Tipp</p><blockquote><p>eins zwei</p></blockquote>" << "caret:zwei"
                             << "toolbar:Outdent" << typed + "<p>eins zwei</p>" << menu;
    QTest::newRow("Left Justify") << "<p id=\"t\">Tipp</p><p align=\"center\">eins zwei</p>" << "caret:zwei"
                                  << "toolbar:LeftJustify" << "<p align=\"left\">eins zwei</p>" << menu;
    QTest::newRow("Center") << text << "caret:zwei" << "toolbar:Center" << "<p align=\"center\">eins zwei</p>" << menu;
    QTest::newRow("Right Justify") << text << "caret:zwei" << "toolbar:RightJustify"
                                   << "<p align=\"right\">eins zwei</p>" << keys;
    QTest::newRow("font box") << text << "find:zwei" << "font:1" << "<font face=\"Times New Roman\">zwei</font>" << menu;
    QTest::newRow("size box") << text << "find:zwei" << "size:4" << "<font size=\"5\">zwei</font>" << menu;
    QTest::newRow("Format Heading 1") << text << "caret:zwei" << "format:Heading 1" << "<h1>eins zwei</h1>" << menu;
    QTest::newRow("Format Numbered List") << text << "caret:zwei" << "format:Numbered List"
                                          << typed + "<ol><li>eins zwei</li></ol>" << menu;
    QTest::newRow("Format Directory List") << text << "caret:zwei" << "format:Directory List"
                                           << typed + "<ul><li>eins zwei</li></ul>" << menu;
    // Cutting "zwei" leaves the space before it as &nbsp; at the end of the paragraph.
    QTest::newRow("Cut") << text << "find:zwei" << "edit:3" << "<p>eins&nbsp;</p>" << menu;
    // "Ablage" is the text the test puts on the clipboard before each row.
    QTest::newRow("Paste") << text << "caret:zwei" << "edit:5" << "Ablage" << menu;
    QTest::newRow("Insert Picture") << text << "caret:zwei" << "insert:0" << "<img src=\"file:///tmp/bild.jpg\">" << menu;
    QTest::newRow("picture toolbar") << text << "caret:zwei" << "vok_eins" << "<img src=\"file:///tmp/bild.jpg\">" << keys;
    QTest::newRow("Insert Hyperlink") << text << "find:zwei" << "insert:1" << "<a href=\"http://example.org/\">zwei</a>"
                                      << menu;
    QTest::newRow("Insert HTML") << text << "caret:zwei" << "dialog:html" << "<td>roh</td>" << menu;
    QTest::newRow("Insert marquee") << text << "find:zwei" << "insert:4" << "<marquee" << menu;
    QTest::newRow("Insert Table") << text << "caret:zwei" << "dialog:table" << "<caption>Preise</caption>" << menu;
    QTest::newRow("Insert Row") << table << "in:c" << "table:2" << "<tr><td></td><td></td></tr>" << menu;
    QTest::newRow("Insert Column") << table << "in:b" << "table:3" << "<td id=\"a\">A</td><td></td>" << menu;
    QTest::newRow("Insert Cell") << table << "in:d" << "table:4" << "<td id=\"c\">C</td><td></td>" << menu;
    QTest::newRow("Delete Rows") << table << "in:a" << "table:6"
                                 << "<tbody><tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody>" << menu;
    QTest::newRow("Delete Rows by keys") << table << "in:a" << "table:6"
                                         << "<tbody><tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody>" << keys;
    QTest::newRow("Delete Columns") << table << "in:b" << "table:7" << "<tr><td id=\"a\">A</td></tr>" << menu;
    QTest::newRow("Delete Cells") << table << "in:b" << "table:8" << "<tr><td id=\"a\">A</td></tr>" << menu;
    // Deleting the only row removes the whole table, so the page holds the typed paragraph again.
    QTest::newRow("Delete the last row") << "<p id=\"t\">Tipp</p><table><tbody><tr><td id=\"a\">A</td></tr></tbody></table>"
                                         << "in:a" << "table:6" << typed << menu;
    QTest::newRow("Merge Cells") << table << "cells:a,b" << "table:10" << "colspan=\"2\"" << menu;
    QTest::newRow("Split Cell") << "<p id=\"t\">Tipp</p><table><tbody><tr><td id=\"a\" colspan=\"2\">A</td></tr>"
                                   "<tr><td>C</td><td>D</td></tr></tbody></table>"
                                << "in:a" << "table:11" << "<td id=\"a\">A</td><td></td>" << menu;
    QTest::newRow("font dialog") << text << "find:zwei" << "dialog:font" << "size=\"5\"" << menu;
    QTest::newRow("Table properties") << table << "in:a" << "dialog:properties" << "bgcolor=\"FF0000\"" << menu;
    QTest::newRow("alternating row colours") << table << "in:a" << "dialog:colours" << "bgcolor=\"0000FF\"" << menu;
    QTest::newRow("context Zeile einfügen") << table << "in:c" << "context:Zeile einfügen" << "<tr><td></td><td></td></tr>"
                                            << menu;
    QTest::newRow("context Spalte löschen") << table << "in:b" << "context:Spalte löschen" << "<tr><td id=\"a\">A</td></tr>"
                                            << keys;
    QTest::newRow("context absolute") << picture << "element:p" << "context:absolute Positionierung"
                                      << "position: absolute" << menu;
    QTest::newRow("2D absolute") << picture << "element:p" << "2d:0" << "position: absolute" << menu;
    QTest::newRow("first thumbnail table") << text << "caret:zwei" << "thumbs" << "<td>Vorschau</td>" << menu;
    // With an existing div with id thumbs, the new table must stand inside that div, closing it
    // right after the table.
    QTest::newRow("thumbnail table again") << text + QStringLiteral("<div id=\"thumbs\">alt</div>") << "caret:zwei"
                                           << "thumbs" << "<td>Vorschau</td></tr></tbody></table></div>" << keys;
}

// The command comes after text typed into the page. Undo takes back the command alone;
// Redo brings it back; a second Undo takes back the typing, and then nothing is left.
void TestEditorUndo::undoAndRedoEveryCommand()
{
    QFETCH(QString, html);
    QFETCH(QString, selection);
    QFETCH(QString, action);
    QFETCH(QString, shows);
    QFETCH(QString, how);

    // The clipboard is set for every row, but only the Paste row reads it.
    QGuiApplication::clipboard()->setText(QStringLiteral("Ablage"));
    m_editor->setBodyInnerHTML(html);
    const QString start = body();
    // Setting the page must not be a step of the history, so Undo starts out disabled.
    QVERIFY(!editItemEnabled(0));
    // The caret goes to the end of #t, so "xy" makes "Tippxy".
    m_editor->placeCaret(m_editor->elementById(QStringLiteral("t")), true);
    type(QStringLiteral("xy"));
    QTRY_VERIFY(body().contains(QStringLiteral("Tippxy")));

    select(*m_editor, selection);
    if (QTest::currentTestFailed())
        return;
    // before already holds the typing, so the first Undo must take back the command and nothing
    // more.
    const QString before = body();
    run(action);
    if (QTest::currentTestFailed())
        return;
    // Commands apply asynchronously, so the body is polled until it changes before it is read as
    // the page after the command.
    QTRY_VERIFY(body() != before);
    const QString after = body();
    QVERIFY2(after.contains(shows), qPrintable(after));

    undo(how);
    QTRY_COMPARE(body(), before);
    redo(how);
    QTRY_COMPARE(body(), after);
    undo(how);
    QTRY_COMPARE(body(), before);
    // The last Undo always uses the menu, whatever the row's way. It takes back the typing and
    // returns the page to start.
    undo(QStringLiteral("menu"));
    QTRY_COMPARE(body(), start);
    // After both steps are undone, nothing must be left to undo.
    QVERIFY(!editItemEnabled(0));

    // The page the command left reads back as it is (a list inside a paragraph would not).
    m_editor->setBodyInnerHTML(after);
    // Setting the page to after must read back the same string, so what the command left is markup
    // the page keeps as it is.
    QCOMPARE(body(), after);
}

// Typing at one place is one step; typing after the caret moved is the next.
void TestEditorUndo::typingIsUndoneRunByRun()
{
    // #t gets the first run of typing and #u the second.
    m_editor->setBodyInnerHTML(QStringLiteral("<p id=\"t\">Tipp</p><p id=\"u\">Text</p>"));
    const QString start = body();
    m_editor->placeCaret(m_editor->elementById(QStringLiteral("t")), true);
    type(QStringLiteral("abc"));
    QTRY_VERIFY(body().contains(QStringLiteral("Tippabc")));
    // Down then Home puts the caret at the start of #u, so the next typing is a new run in another
    // place.
    keys(Qt::Key_Down, Qt::NoModifier);
    keys(Qt::Key_Home, Qt::NoModifier);
    type(QStringLiteral("de"));
    QTRY_VERIFY(body().contains(QStringLiteral("deText")));
    const QString both = body();
    // Backspace removes the "e" just typed and leaves "dText". The first Undo below expects this
    // deletion and the typing of "de" to go back together as one step.
    keys(Qt::Key_Backspace, Qt::NoModifier);
    QTRY_VERIFY(body().contains(QStringLiteral("dText")));

    undo(QStringLiteral("keys"));
    QTRY_COMPARE(body(), QStringLiteral("<p id=\"t\">Tippabc</p><p id=\"u\">Text</p>"));
    undo(QStringLiteral("menu"));
    QTRY_COMPARE(body(), start);
    redo(QStringLiteral("menu"));
    QTRY_COMPARE(body(), QStringLiteral("<p id=\"t\">Tippabc</p><p id=\"u\">Text</p>"));
    // Ctrl+Shift+Z is the second Redo key; it brings back the second run, with the deletion
    // included.
    keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(body(), QStringLiteral("<p id=\"t\">Tippabc</p><p id=\"u\">dText</p>"));
    // Both runs are redone, so Redo has nothing left.
    QVERIFY(!editItemEnabled(1));
    // The page differs from both, because both was read before the Backspace.
    QVERIFY(both != body());
}

// Ctrl+Z takes back a command of the program also when the engine itself has nothing
// to undo, and Ctrl+Y brings it back.
void TestEditorUndo::keysUndoACommandBeforeAnyTyping()
{
    // Nothing is typed here, so the engine's own history is empty when Ctrl+Z is pressed.
    m_editor->setBodyInnerHTML(kTable);
    const QString before = body();
    select(*m_editor, QStringLiteral("in:a"));
    // TableSub item 6 deletes the row holding cell a.
    run(QStringLiteral("table:6"));
    const QString after = body();
    QVERIFY(after != before);
    keys(Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(body(), before);
    keys(Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(body(), after);
}

void TestEditorUndo::formatMenuListsStandOutsideParagraphs_data()
{
    // format is the Format menu entry as run() takes it; expected is the whole body afterwards.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Numbered List") << "Numbered List" << "<ol><li>eins</li></ol><p>zwei</p>";
    QTest::newRow("Bulleted List") << "Bulleted List" << "<ul><li>eins</li></ul><p>zwei</p>";
    QTest::newRow("Directory List") << "Directory List" << "<ul><li>eins</li></ul><p>zwei</p>";
    QTest::newRow("Menu List") << "Menu List" << "<ul><li>eins</li></ul><p>zwei</p>";
}

// The Format menu stores a list as the toolbar does: never inside a paragraph, which the
// page would read back as two empty paragraphs around the list.
void TestEditorUndo::formatMenuListsStandOutsideParagraphs()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The caret is in the first paragraph, so only that paragraph becomes a list and the second
    // stays a paragraph.
    m_editor->setBodyInnerHTML(QStringLiteral("<p>eins</p><p>zwei</p>"));
    select(*m_editor, QStringLiteral("caret:eins"));
    run(QStringLiteral("format:") + format);
    QCOMPARE(body(), expected);
    // Setting the expected body again must give the same string, which a list stored inside a
    // paragraph would not.
    m_editor->setBodyInnerHTML(expected);
    QCOMPARE(body(), expected);
}


// A long table's rows beyond the first screen go into the page a moment after it is shown;
// that is no step of the history, whether a command comes first or the page is complete.
void TestEditorUndo::longTablesKeepTheirRowsThroughUndo_data()
{
    QTest::addColumn<bool>("wholeDocument");
    QTest::addColumn<bool>("waitForThePage");
    QTest::newRow("body, command at once") << false << false;
    QTest::newRow("body, page complete first") << false << true;
    QTest::newRow("document, command at once") << true << false;
    QTest::newRow("document, page complete first") << true << true;
}

void TestEditorUndo::longTablesKeepTheirRowsThroughUndo()
{
    QFETCH(bool, wholeDocument);
    QFETCH(bool, waitForThePage);
    QString rows;
    // 150 one-cell rows whose ids r0 to r149 and texts "Zeile 0" to "Zeile 149" let the test check
    // that the last row is present.
    for (int i = 0; i < 150; ++i)
        rows += QStringLiteral("<tr><td id=\"r%1\">Zeile %1</td></tr>").arg(i);
    const QString table = QStringLiteral("<table border=\"1\"><tbody>") + rows + QStringLiteral("</tbody></table>");
    // wholeDocument chooses between setting a complete document and setting only the body's
    // contents.
    if (wholeDocument)
        m_editor->setDocumentHTML(QStringLiteral("<html><head></head><body>") + table + QStringLiteral("</body></html>"));
    else
        m_editor->setBodyInnerHTML(table);
    // Waiting 300 ms lets the page finish before the command; without the wait the command follows
    // at once.
    if (waitForThePage)
        QTest::qWait(300);
    select(*m_editor, QStringLiteral("in:r0"));
    if (QTest::currentTestFailed())
        return;
    const QString before = body();
    // The last row must already be in the body read as before, so the later comparisons cover the
    // whole table.
    QVERIFY(before.contains(QStringLiteral("Zeile 149")));
    // TableSub item 2 inserts a row at cell r0.
    run(QStringLiteral("table:2"));
    QTRY_VERIFY(body() != before);
    const QString after = body();
    QVERIFY(after.contains(QStringLiteral("Zeile 149")));
    undo(QStringLiteral("menu"));
    QTRY_COMPARE(body(), before);
    redo(QStringLiteral("menu"));
    QTRY_COMPARE(body(), after);
    undo(QStringLiteral("menu"));
    QTRY_COMPARE(body(), before);
    // After the one step is undone, nothing must be left, so rows going into the page late were no
    // step of the history.
    QVERIFY(!editItemEnabled(0));
}

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEditorUndo)
#include "tst_editorundo.moc"
